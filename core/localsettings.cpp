#include "localsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

#include "clock.h"
#include "dbsettings.h"
#include "mainmenu.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "usersettings.h"

namespace tilm {

UserDetailsRecord UserDetails;

namespace {

SecretStore* g_secrets = nullptr;
std::function<void()> g_portSelector;

// Secrets no keyring took, by key, with the settings file they belong to.
struct RunSecret {
    QString owner;
    QString secret;
};
QHash<QString, RunSecret> g_runSecrets;
// The settings file whose GPRS password was said to serve for this run only.
QString g_runPasswordWarned;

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

// The index in LocalSettingKeys() of the user key a line carries (letter
// case ignored; a line that is a user key alone counts too), or -1.
int userKeyIndex(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
    const auto& keys = LocalSettingKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (key.compare(keys[i], Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int keyIndex(const QString& key) {
    const auto& keys = LocalSettingKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return int(i);
    return -1;
}

bool isGprsKey(const QString& key) {
    return key == QLatin1String("gprsuser") || key == kPasswordKey;
}

// A value as it may stand in the file: no line breaks or other control
// characters that would end the line or start another.
QString fileValue(const QString& value) {
    QString v = value;
    for (QChar& c : v) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return v.trimmed();
}

// The lines with each user key once, in its one spelling, where the key
// first stood; valueOf gives the value written for a key (by its index). The
// other lines stay as they are. Keys without a line are added at the end in
// the order of added.
QStringList rewriteLines(const QStringList& lines, const std::function<QString(int)>& valueOf,
                         const QStringList& added) {
    const auto& keys = LocalSettingKeys();
    std::array<bool, 12> written{};
    QStringList out;
    for (const QString& line : lines) {
        const int i = userKeyIndex(line);
        if (i < 0) {
            out << line;
        } else if (!written[size_t(i)]) {
            out << keys[size_t(i)] + QLatin1Char('=') + valueOf(i);
            written[size_t(i)] = true;
        }
    }
    for (const QString& key : added) {
        const int i = keyIndex(key);
        if (i >= 0 && !written[size_t(i)]) {
            out << key + QLatin1Char('=') + valueOf(i);
            written[size_t(i)] = true;
        }
    }
    return out;
}

// The value of each user key as the reader takes it: the last line with the
// key and a "=" wins; a key without such a line has a null value.
std::array<QString, 12> foundValues(const QStringList& lines) {
    std::array<QString, 12> values;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const int i = userKeyIndex(line);
        if (eq < 0 || i < 0) continue;
        values[size_t(i)] = line.mid(eq + 1).trimmed();
        if (values[size_t(i)].isNull()) values[size_t(i)] = QLatin1String("");
    }
    return values;
}

// A file the reader can take line by line: no NUL bytes, text in UTF-8, and
// every line an entry, a section line, a blank line or a user key alone.
bool isParseable(const QByteArray& data, const QStringList& lines) {
    if (data.contains('\0')) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(data));
    if (utf8.hasError()) return false;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.contains(QLatin1Char('=')) || userKeyIndex(t) >= 0) continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) continue;
        return false;
    }
    return true;
}

struct SettingsText {
    QStringList lines;
    bool parseable = true;
};

// Reads the file; an error text when it cannot be read.
std::optional<SettingsText> readSettings(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    SettingsText t;
    t.lines = SettingsLinesFromBytes(data);
    t.parseable = isParseable(data, t.lines);
    return t;
}

void reportUnreadable(const QString& path, const QString& error) {
    ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1723).arg(path, error));
}

// Keeps the file as it is under a name of its own before it is replaced;
// false when no copy could be made.
bool keepCopy(const QString& path) {
    const QString stamp = Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy;
    for (int n = 0; n < 100; ++n) {
        copy = ProgramFolder() + QStringLiteral("/localsettings-%1%2.txt")
                                     .arg(stamp, n ? QStringLiteral("-%1").arg(n) : QString());
        if (!QFileInfo::exists(copy)) break;
    }
    if (!QFile::copy(path, copy)) return false;
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(1724).arg(path, copy));
    return true;
}

// Writes lines to a temporary file, owner-only, and renames it over the
// settings file, so a reader never sees a half-written file.
bool replaceSettingsFile(const QStringList& lines) {
    QSaveFile out(LocalSettingsPath());
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray data;
    for (const QString& l : lines) data += l.toUtf8() + "\r\n";
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Replaces the file with lines, keeping a copy first when the file as it was
// could not be parsed.
bool replaceSettingsFile(const SettingsText& before, const QStringList& lines) {
    if (!before.parseable && !keepCopy(LocalSettingsPath())) return false;
    return replaceSettingsFile(lines);
}

// The password's value in the file. "0" marks a password not set and an
// empty one is no secret: both stay plain. Anything else goes to the
// keyring, or when none takes it, is kept for this run and the file says
// "0" (forRunOnly set).
QString protectPassword(const QString& password, bool* forRunOnly) {
    *forRunOnly = false;
    if (password.isEmpty() || password == QLatin1String("0")) {
        ForgetSecretKeptForThisRun(kPasswordKey);
        return password;
    }
    if (KeepSecret(kPasswordKey, password, LocalSettingsPath()) == SecretKept::InKeyring)
        return KeyringPasswordMarker();
    *forRunOnly = true;
    return QStringLiteral("0");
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

SecretKept KeepSecret(const QString& key, const QString& secret, const QString& owner) {
    if (g_secrets && g_secrets->store(key, secret)) {
        g_runSecrets.remove(key);
        return SecretKept::InKeyring;
    }
    g_runSecrets.insert(key, {owner, secret});
    return SecretKept::ForThisRun;
}

std::optional<QString> SecretKeptForThisRun(const QString& key, const QString& owner) {
    const auto it = g_runSecrets.constFind(key);
    if (it == g_runSecrets.constEnd() || it->owner != owner) return std::nullopt;
    return it->secret;
}

void ForgetSecretKeptForThisRun(const QString& key) {
    g_runSecrets.remove(key);
}

QString KeyringPasswordMarker() {
    return QStringLiteral("{keyring}");
}

void SetSavedPortSelector(std::function<void()> selector) {
    g_portSelector = std::move(selector);
}

QStringList SettingsLinesFromBytes(const QByteArray& data) {
    // Files of older versions are 8-bit text in the system's code page; ours
    // are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (utf8.hasError()) text = QString::fromLatin1(data);
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The LF of the last line ends it; it does not start an empty line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

std::optional<QStringList> ReadSettingsLines(const QString& path) {
    auto t = readSettings(path, nullptr);
    if (!t) return std::nullopt;
    return t->lines;
}

bool IsOldSettingsLayout(const QStringList& lines) {
    // The older layout had no "[Local]" line and none of the keys that came
    // with the current one.
    static const QStringList current = {QStringLiteral("pln"), QStringLiteral("agr"),
                                        QStringLiteral("agrcc"), QStringLiteral("gprsuser"),
                                        QStringLiteral("gprspass")};
    for (const QString& line : lines) {
        if (line.trimmed().compare(QLatin1String("[Local]"), Qt::CaseInsensitive) == 0)
            return false;
        const int i = userKeyIndex(line);
        if (i >= 0 && current.contains(LocalSettingKeys()[size_t(i)])) return false;
    }
    return true;
}

QString ClearTextPassword(const QStringList& lines) {
    const QString found = foundValues(lines)[size_t(keyIndex(kPasswordKey))];
    if (found.isEmpty() || found == QLatin1String("0") || found == KeyringPasswordMarker())
        return {};
    return found;
}

QStringList ConvertSettingsLines(const QStringList& lines, const QString& passwordValue) {
    const std::array<QString, 12> found = foundValues(lines);
    const auto& keys = LocalSettingKeys();
    auto valueOf = [&](int i) {
        const QString& key = keys[size_t(i)];
        if (key == kPasswordKey && !passwordValue.isNull()) return passwordValue;
        if (found[size_t(i)].isNull() && isGprsKey(key)) return QStringLiteral("0");
        return found[size_t(i)].isNull() ? QString() : found[size_t(i)];
    };
    QStringList out;
    QStringList added;
    if (IsOldSettingsLayout(lines)) {
        out << QStringLiteral("[Local]");
        added << QStringLiteral("agr") << QStringLiteral("agrcc") << QStringLiteral("pln");
    }
    added << QStringLiteral("gprsuser") << kPasswordKey;
    out << rewriteLines(lines, valueOf, added);
    return out;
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
    } else if (field == &UserDetails.GprsPassword && value == QLatin1String("0")) {
        // Saved while no keyring took it: it serves until the program ends.
        if (const auto kept = SecretKeptForThisRun(kPasswordKey, LocalSettingsPath()))
            value = *kept;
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
    QString error;
    const auto text = readSettings(path, &error);
    if (!text) {
        reportUnreadable(path, error);
        return;
    }
    for (const QString& line : text->lines) ParseLocalSetting(line);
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
    for (const QString& key : LocalSettingKeys())
        lines << key + QLatin1Char('=') + (isGprsKey(key) ? QStringLiteral("0") : QString());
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
    // A file that cannot be read is left as it is; the reader reports it.
    const auto text = readSettings(path, nullptr);
    if (!text) return true;
    // A password in the clear moves to the keyring; while the keyring does
    // not take it, it stays where it is.
    QString passwordValue;
    const QString clear = ClearTextPassword(text->lines);
    if (!clear.isEmpty()) {
        if (g_secrets && g_secrets->store(kPasswordKey, clear))
            passwordValue = KeyringPasswordMarker();
        else
            ShowUserMessage(MessageIcon::Warning, ProgramTitle(), LoadText(1725).arg(path));
    }
    const QStringList out = ConvertSettingsLines(text->lines, passwordValue);
    if (out == text->lines) return true;
    if (!replaceSettingsFile(*text, out)) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(1729).arg(path));
    }
    return true;
}

bool WriteLocalSettings(const std::array<QString, 12>& values) {
    const QString path = LocalSettingsPath();
    if (!QFileInfo::exists(path)) return false;
    const auto text = readSettings(path, nullptr);
    // A file that cannot be read is never replaced by one without its lines.
    if (!text) return false;
    const auto& keys = LocalSettingKeys();
    const auto runSecretsBefore = g_runSecrets;
    bool forRunOnly = false;
    std::array<QString, 12> written;
    for (size_t i = 0; i < keys.size(); ++i) {
        written[i] = keys[i] == kPasswordKey
                         ? fileValue(protectPassword(values[i].trimmed(), &forRunOnly))
                         : fileValue(values[i]);
    }
    // Every key keeps its value: one without a line gets one at the end.
    const QStringList added(keys.begin(), keys.end());
    if (!replaceSettingsFile(*text,
                             rewriteLines(
                                 text->lines, [&](int i) { return written[size_t(i)]; }, added))) {
        // Not saved: the password that served before serves on.
        g_runSecrets = runSecretsBefore;
        return false;
    }
    // No keyring took the password: it is written nowhere, and the user
    // hears once a run that it must be entered again after the next start.
    if (forRunOnly && g_runPasswordWarned != path) {
        g_runPasswordWarned = path;
        ShowUserMessage(MessageIcon::Warning, ProgramTitle(),
                        LoadText(2206).arg(UserDetailsMenuPath()));
    }
    return true;
}

}  // namespace tilm
