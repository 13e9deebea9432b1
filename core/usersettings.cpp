/*
 * Keeps the per-user settings in INI files, one for each root, under the user's configuration
 * folder, and supplies defaults from one table. Every read and write opens the root's file through
 * QSettings anew. GetSetting builds a SettingsReader for a single lookup, a SettingsReader kept by
 * a caller serves several lookups from one opened file, and SaveSetting syncs at once so that
 * later readers see the value. A stored key wins over any default, even when its text is empty.
 * The text helpers at the end convert stored text to and from bools, whole numbers and reals.
 */
#include "usersettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <array>

#include "modgen.h"

#ifndef TILMARVEX_VERSION_MAJOR
// These apply only when the build does not define the version.
#define TILMARVEX_VERSION_MAJOR 3
#define TILMARVEX_VERSION_MINOR 5
#define TILMARVEX_VERSION_PATCH 12
#endif

namespace tilm {

namespace {

// One default: the root, section and key it answers, and its text.
struct DefaultEntry {
    SettingsRoot root;
    const char* section;
    const char* key;
    const char* value;
};

// Every default the program reads, in one table. Keys that carry a block or
// profile id and keys owned by windows not listed here get their default at
// the call.
constexpr std::array kDefaults = {
    DefaultEntry{SettingsRoot::Product, "Settings", "QuickGraph", "False"},
    DefaultEntry{SettingsRoot::Product, "Settings", "zyvocomm", "1"},
    DefaultEntry{SettingsRoot::Product, "Settings", "rivarfcomm", "1"},
    DefaultEntry{SettingsRoot::Product, "Settings", "ranchsystemcomm", "6"},
    DefaultEntry{SettingsRoot::Product, "Settings", "MinBattWarning", "3.5"},
    DefaultEntry{SettingsRoot::Product, "Settings", "RivasondeConverter", ""},
    DefaultEntry{SettingsRoot::Product, "Settings", "ProbecUtility", ""},
    DefaultEntry{SettingsRoot::Product, "Settings", "DivinerUtility", ""},
    DefaultEntry{SettingsRoot::Product, "Settings", "AVESpan", "60"},
    DefaultEntry{SettingsRoot::Product, "Settings", "ReportOnBlock", "0"},
    DefaultEntry{SettingsRoot::Product, "Colours", "Date1Sty", "-1"},
    DefaultEntry{SettingsRoot::Product, "Settings", "Agr", "support@tilmarvex.example"},
    DefaultEntry{SettingsRoot::Product, "Settings", "AgrCC", "support@tilmarvex.example"},
    DefaultEntry{SettingsRoot::Product, "Settings", "SysInfoProgram", ""},
    DefaultEntry{SettingsRoot::Product, "Settings", "MailProgram", "xdg-email"},
    DefaultEntry{SettingsRoot::Product, "Settings", "Maildir", ""},
    DefaultEntry{SettingsRoot::Product, "Settings", "FTPRequireTLS", "False"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "PCMetric", "1"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "Filter", "1"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "AutoBackup", "False"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "BaseRepeat", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "BaseRepeatRanch", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "ReportOnWhat", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "MarkAllDots", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "LastReportTab", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "GPRSMarkAll", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "LastFTPDate", "2007/01/01"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "LastFTPTime", "00:00:00"},
    DefaultEntry{SettingsRoot::AppTitle, "Settings", "ProbecDiviner", "0"},
    DefaultEntry{SettingsRoot::AppTitle, "Units", "DistUnit", ""},
    DefaultEntry{SettingsRoot::AppTitle, "Units", "TempUnit", "[C]"},
    DefaultEntry{SettingsRoot::AppTitle, "Units", "TempDispPre", ""},
    DefaultEntry{SettingsRoot::AppTitle, "Units", "TempDispPost", ""},
    DefaultEntry{SettingsRoot::Executable, "MultiLang", "LangId", "7177"},
    DefaultEntry{SettingsRoot::Executable, "MultiLang", "LangName", ""},
    DefaultEntry{SettingsRoot::Executable, "MultiLang", "ShowDialog", "True"},
};

// With XDG_CONFIG_HOME unset, the Product root maps to .config/Tilmarvex/Tilmarvex.ini under the
// home folder. Each root has its own file.
QString configFile(SettingsRoot root) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tilmarvex/") + RootName(root) + QStringLiteral(".ini");
}

QString defaultText(const QVariant& value) {
    // An invalid or null default gives empty text.
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::Bool:
            // Bools become "True" or "False", and reals become the text RealSettingText makes, so
            // a default reads back in the same form as those helpers produce.
            return BoolSettingText(value.toBool());
        case QMetaType::Double:
        case QMetaType::Float:
            return RealSettingText(value.toDouble());
        default:
            return value.toString();
    }
}

}  // namespace

QString ProgramTitle() { return QStringLiteral("Tilmarvex"); }

QString VersionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(TILMARVEX_VERSION_MAJOR)
        .arg(TILMARVEX_VERSION_MINOR)
        .arg(TILMARVEX_VERSION_PATCH);
}

QString ApplicationTitle() {
    return QStringLiteral("%1 %2_%3_%4")
        .arg(ProgramTitle())
        .arg(TILMARVEX_VERSION_MAJOR)
        .arg(TILMARVEX_VERSION_MINOR)
        .arg(TILMARVEX_VERSION_PATCH);
}

QString ExecutableName() { return QStringLiteral("tilmarvex"); }

QString SettingsFilePath(SettingsRoot root) { return configFile(root); }

QString RootName(SettingsRoot root) {
    switch (root) {
        case SettingsRoot::Product:
            return ProgramTitle();
        case SettingsRoot::AppTitle:
            return ApplicationTitle();
        case SettingsRoot::Executable:
            return ExecutableName();
    }
    // This is reached only for a value outside the three enumerators.
    return ProgramTitle();
}

QString SettingDefault(SettingsRoot root, const QString& section, const QString& key,
                       bool* known) {
    // The search is linear, and the first entry that matches root, section and key exactly, with
    // case counting, wins.
    for (const DefaultEntry& e : kDefaults) {
        if (e.root == root && section == QLatin1String(e.section) &&
            key == QLatin1String(e.key)) {
            if (known) *known = true;
            QString v = QString::fromUtf8(e.value);
            // Real defaults follow the user's number format.
            if (key == QLatin1String("MinBattWarning")) v = ToLocalDecimal(v);
            return v;
        }
    }
    // An unknown key gives empty text and sets known to false, so callers can tell an empty
    // default from a missing one.
    if (known) *known = false;
    return QString();
}

SettingsReader::SettingsReader(SettingsRoot root)
    : m_root(root), m_store(std::make_unique<QSettings>(configFile(root), QSettings::IniFormat)) {}

SettingsReader::~SettingsReader() = default;

QString SettingsReader::get(const QString& section, const QString& key,
                            const QVariant& defaultValue) const {
    const QVariant v = m_store->value(section + QLatin1Char('/') + key);
    // Only a missing key falls back to the default. A key stored with empty text returns that
    // empty text.
    if (!v.isValid()) return defaultText(defaultValue);
    return v.toString();
}

QString SettingsReader::get(const QString& section, const QString& key) const {
    // The table default is looked up on every call, even when the key is stored.
    return get(section, key, SettingDefault(m_root, section, key));
}

QString GetSetting(SettingsRoot root, const QString& section, const QString& key,
                   const QVariant& defaultValue) {
    // Each call makes a new reader, so each GetSetting opens the file again.
    return SettingsReader(root).get(section, key, defaultValue);
}

QString GetSetting(SettingsRoot root, const QString& section, const QString& key) {
    return SettingsReader(root).get(section, key);
}

void SaveSetting(SettingsRoot root, const QString& section, const QString& key,
                 const QString& value) {
    QSettings store(configFile(root), QSettings::IniFormat);
    store.setValue(section + QLatin1Char('/') + key, value);
    // sync writes the file before returning, so a reader created afterwards sees the value.
    store.sync();
}

bool HasSetting(SettingsRoot root, const QString& section, const QString& key) {
    QSettings store(configFile(root), QSettings::IniFormat);
    return store.contains(section + QLatin1Char('/') + key);
}

QString BoolSettingText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool SettingToBool(const QString& text) {
    const QString t = text.trimmed();
    // " true " and "TRUE" give true, "2" and "-1" give true, and "0" and "yes" give false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double d = ToInvariantDecimal(t).toDouble(&ok);
    return ok && d != 0.0;
}

int SettingToInt(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    // One sign is allowed, then the leading digits count: "+12abc" gives 12 and "12.7" gives 12,
    // while "-" and "abc" give 0.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    int start = i;
    while (i < t.size() && t[i].isDigit()) ++i;
    if (i == start) return 0;
    return t.left(i).toInt();
}

// The value is written with 15 significant digits in 'g' form, so 0.1 is written as "0.1".
QString RealSettingText(double value) { return ToLocalDecimal(QString::number(value, 'g', 15)); }

double SettingToReal(const QString& text) { return Val(ToInvariantDecimal(text)); }

// No store is cached between calls, so there is nothing to reread.
void ResetSettingsStoreForTesting() {}

}  // namespace tilm
