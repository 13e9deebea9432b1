#pragma once

// Mail addresses as the user types them in Info > User Details: one
// address, or several separated by ";" or ",".

#include <QString>
#include <QStringList>

namespace tilm {

// True for a plain mail address: local part, "@", domain; no blanks,
// quotes, commas, angle brackets or URI characters, and no leading "-".
bool IsPlainMailAddress(const QString& address);

struct MailAddressList {
    QStringList addresses;  // the plain addresses, in the order typed
    QString refused;        // the first entry that is not a plain address
};
// Splits the text at ";" and ",", trims each entry and leaves out empty
// ones. When an entry is not plain, refused names it.
MailAddressList ParseMailAddressList(const QString& text);

}  // namespace tilm
