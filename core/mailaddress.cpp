/*
 * Validates typed mail addresses against one pattern and splits a typed list into the addresses
 * that pass and the first entry that fails.
 */
#include "mailaddress.h"

#include <QRegularExpression>

namespace tilm {

bool IsPlainMailAddress(const QString& address) {
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9.!$*+/=^_`{|}~][A-Za-z0-9.!$*+/=^_`{|}~-]*"
                       "@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return plain.match(address).hasMatch();
}

MailAddressList ParseMailAddressList(const QString& text) {
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    MailAddressList list;
    for (const QString& part : text.split(separator)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        if (!IsPlainMailAddress(entry)) {
            // Only the first refusal is kept; later bad entries are skipped without a record.
            if (list.refused.isEmpty()) list.refused = entry;
            continue;
        }
        list.addresses << entry;
    }
    return list;
}

}  // namespace tilm
