#include "localsettings.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "dbsettings.h"
#include "messages.h"
#include "programfolder.h"
#include "usersettings.h"

namespace tilm {

UserDetailsRecord UserDetails;

namespace {

SecretStore* g_secrets = nullptr;
std::function<void()> g_portSelector;

const QString kPasswordKey = QStringLiteral("gprspass");

QString* fieldOf(const QString& key) {
    const QString k = key.toLower();
    UserDetailsRecord& u = UserDetails;
    if (k == QLatin1String("bn")) return &u.BusinessName;
    if (k == QLatin1String("n")) return &u.Name;
    if (k == QLatin1String("s")) return &u.Surname;
    if (k == QLatin1String("e")) return &u.Email;
    if (k == QLatin1String("t")) return &u.Telephone;
    if (k == QLatin1String("f")) return &u.Fax;
    if (k == QLatin1String("m")) return &u.CellPhone;
    if (k == QLatin1String("pln")) return &u.FarmName;
    if (k == QLatin1String("agr")) return &u.Agronomist;
    if (k == QLatin1String("agrcc")) return &u.AgronomistCc;
    if (k == QLatin1String("gprsuser")) return &u.GprsUser;
    if (k == QLatin1String("gprspass")) return &u.GprsPassword;
    return nullptr;
}

// The key of a line: the text before the first "=", trimmed; empty when the
// line has no "=".
QString lineKey(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// The older layout had no farm name and no agronomist lines; a file with
// none of those keys is of that layout.
bool isCurrentLayoutKey(const QString& key) {
    return key.compare(QLatin1String("pln"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("agr"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("agrcc"), Qt::CaseInsensitive) == 0;
}

QString tempPath() {
    return ProgramFolder() + QStringLiteral("/temp.txt");
}

// Writes lines to the temporary file and renames it over the settings file.
bool replaceSettingsFile(const QStringList& lines) {
    const QString temp = tempPath();
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray data;
    for (const QString& l : lines) data += l.toUtf8() + "\r\n";
    const bool written = out.write(data) == data.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(temp);
        return false;
    }
    // rename() replaces the old file in one step, so a reader never sees a
    // half-written file.
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(LocalSettingsPath()).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

QString protectPassword(const QString& password) {
    // "0" marks a password not set and an empty one is no secret: both stay
    // plain. Anything else goes to the keyring.
    if (password.isEmpty() || password == QLatin1String("0")) return password;
    if (!g_secrets || !g_secrets->store(kPasswordKey, password)) return QString();
    return KeyringPasswordMarker();
}

}  // namespace

const std::array<QString, 12>& LocalSettingKeys() {
    static const std::array<QString, 12> keys = {
        QStringLiteral("bn"),       QStringLiteral("n"),   QStringLiteral("s"),
        QStringLiteral("e"),        QStringLiteral("t"),   QStringLiteral("f"),
        QStringLiteral("m"),        QStringLiteral("pln"), QStringLiteral("gprsuser"),
        QStringLiteral("gprspass"), QStringLiteral("agr"), QStringLiteral("agrcc")};
    return keys;
}

void SetSecretStore(SecretStore* store) {
    g_secrets = store;
}
SecretStore* CurrentSecretStore() {
    return g_secrets;
}

QString KeyringPasswordMarker() {
    return QStringLiteral("{keyring}");
}

void SetSavedPortSelector(std::function<void()> selector) {
    g_portSelector = std::move(selector);
}

QStringList ReadSettingsLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The LF of the last line ends it; it does not start an empty line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void ParseLocalSetting(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return;
    QString* field = fieldOf(line.left(eq).trimmed());
    if (!field) return;
    QString value = line.mid(eq + 1).trimmed();
    if (field == &UserDetails.GprsPassword && value == KeyringPasswordMarker()) {
        QString secret;
        // A keyring that cannot give the password back counts as "not set".
        value =
            g_secrets && g_secrets->retrieve(kPasswordKey, &secret) ? secret : QStringLiteral("0");
    }
    *field = value;
}

void ReadLocalSettingsFile() {
    const QString path = LocalSettingsPath();
    if (!QFileInfo::exists(path)) {
        ShowUserMessage(
            MessageIcon::Critical, ProgramTitle(),
            QStringLiteral("Could not locate 'Default Settings' file! (localsettings.txt)"));
        return;
    }
    for (const QString& line : ReadSettingsLines(path)) ParseLocalSetting(line);
    QuickGraphText =
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph"));
    if (g_portSelector) g_portSelector();
}

void LoadLocalSettings() {
    ReadLocalSettingsFile();
}

bool InstallDefaultLocalSettings() {
    if (QFileInfo::exists(LocalSettingsPath())) return true;
    QStringList lines{QStringLiteral("[Local]")};
    for (const QString& key : LocalSettingKeys()) {
        const bool gprs = key == QLatin1String("gprsuser") || key == kPasswordKey;
        lines << key + QLatin1Char('=') + (gprs ? QStringLiteral("0") : QString());
    }
    return replaceSettingsFile(lines);
}

bool UpgradeLocalSettings() {
    const QString path = LocalSettingsPath();
    if (!QFileInfo::exists(path)) {
        ShowUserMessage(
            MessageIcon::Critical, ProgramTitle(),
            QStringLiteral(
                "Unable to convert old settings file to new format (localsettings.txt missing)!"));
        return false;
    }
    const QStringList lines = ReadSettingsLines(path);
    bool hasGprsUser = false;
    bool currentLayout = false;
    for (const QString& line : lines) {
        const QString key = lineKey(line);
        if (key.isEmpty()) continue;
        if (key == QLatin1String("gprsuser")) hasGprsUser = true;
        if (isCurrentLayoutKey(key)) currentLayout = true;
    }
    if (currentLayout && hasGprsUser) return true;

    QStringList out;
    if (!currentLayout) {
        static const QStringList kept = {QStringLiteral("n"), QStringLiteral("s"),
                                         QStringLiteral("e"), QStringLiteral("t"),
                                         QStringLiteral("f"), QStringLiteral("m")};
        for (const QString& line : lines) {
            const QString key = lineKey(line);
            if (key == QLatin1String("bn")) {
                out << QStringLiteral("[Local]") << line;
            } else if (kept.contains(key)) {
                out << line;
            }
        }
        out << QStringLiteral("agr=") << QStringLiteral("agrcc=") << QStringLiteral("pln=");
    } else {
        out = lines;
    }
    out << QStringLiteral("gprsuser=0") << QStringLiteral("gprspass=0");
    if (!replaceSettingsFile(out)) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                        QStringLiteral("Unable to convert the settings file (localsettings.txt)."));
    }
    return true;
}

bool WriteLocalSettings(const std::array<QString, 12>& values) {
    const QString path = LocalSettingsPath();
    if (!QFileInfo::exists(path)) return false;
    const auto& keys = LocalSettingKeys();
    std::array<QString, 12> written;
    for (size_t i = 0; i < keys.size(); ++i) {
        written[i] = values[i].trimmed();
        if (keys[i] == kPasswordKey) {
            const QString stored = protectPassword(written[i]);
            if (stored.isEmpty() && !written[i].isEmpty()) {
                // The keyring refused: the password is not written anywhere.
                ShowUserMessage(
                    MessageIcon::Critical, ProgramTitle(),
                    QStringLiteral("The GPRS password could not be stored in the keyring. "
                                   "The other details are saved."));
                written[i] = QStringLiteral("0");
            } else {
                written[i] = stored;
            }
        }
    }
    std::array<bool, 12> seen{};
    QStringList out;
    for (const QString& line : ReadSettingsLines(path)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString head = eq < 0 ? line : line.left(eq);
        const QString key = head.trimmed();
        bool replaced = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (key == keys[i]) {
                out << head + QLatin1Char('=') + written[i];
                seen[i] = true;
                replaced = true;
                break;
            }
        }
        if (!replaced) out << line;
    }
    // A key without a line still keeps its value.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!seen[i]) out << keys[i] + QLatin1Char('=') + written[i];
    return replaceSettingsFile(out);
}

}  // namespace tilm
