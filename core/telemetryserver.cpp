/*
 * Checks and stores the telemetry server address. IsServerAddress accepts a host name or dotted
 * IPv4 address, or a bracketed IPv6 address, each with an optional ":port". The saved address is
 * read and written trimmed under one key of the product settings.
 */
#include "telemetryserver.h"

#include <QStringList>

#include "modgen.h"
#include "usersettings.h"

namespace tilm {

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kKey = QStringLiteral("TelemetryServer");

// A host name (labels of letters, digits and inner hyphens, joined by dots)
// or a dotted IPv4 address.
bool isHostName(const QString& host) {
    // 253 caps the whole name and 63 each label; a leading, trailing or doubled dot gives an empty
    // label and fails.
    if (host.isEmpty() || host.size() > 253) return false;
    for (const QString& label : host.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63) return false;
        if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
        for (QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-')) return false;
    }
    return true;
}

// The inside of "[...]": hexadecimal groups, colons, and an IPv4 tail.
bool isIpv6(const QString& text) {
    // Checks only the characters and that there are at least two colons: "::1" passes, "1:2"
    // fails.
    if (text.count(QLatin1Char(':')) < 2) return false;
    for (QChar c : text)
        if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ||
              c == QLatin1Char(':') || c == QLatin1Char('.')))
            return false;
    return true;
}

bool isPort(const QString& text) {
    return ParsePlainDigits(text, 65535, 5) >= 1;
}

}  // namespace

bool IsServerAddress(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // For "[::1]:8080", close is 4, so the inside is "::1" and rest is ":8080".
        if (close < 0 || !isIpv6(t.mid(1, close - 1))) return false;
        const QString rest = t.mid(close + 1);
        return rest.isEmpty() || (rest.startsWith(QLatin1Char(':')) && isPort(rest.mid(1)));
    }
    // "host:8080" splits into two parts; a third part means more colons and is refused.
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() > 2) return false;  // an IPv6 address needs its brackets
    return isHostName(parts[0]) && (parts.size() == 1 || isPort(parts[1]));
}

QString SavedTelemetryServer() {
    return GetSetting(SettingsRoot::Product, kSection, kKey, QString()).trimmed();
}

void SaveTelemetryServer(const QString& address) {
    SaveSetting(SettingsRoot::Product, kSection, kKey, address.trimmed());
}

}  // namespace tilm
