#pragma once

// The per-user settings store: text values addressed by application name,
// section and key, read with a default every time. Backed by QSettings in
// INI form under the user's configuration folder, one file per application
// name.

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

namespace tilm {

// The three application names the settings live under.
enum class SettingsRoot {
    Product,     // "Tilmarvex": settings that survive a new version
    AppTitle,    // "Tilmarvex 3_5_12": settings of this version only
    Executable,  // "tilmarvex": the language keys
};

// "Tilmarvex": title of many message boxes and first part of the main caption.
QString ProgramTitle();
// Product name, a blank and the version as major_minor_revision.
QString ApplicationTitle();
// The program's file name without extension.
QString ExecutableName();
// major.minor.revision
QString VersionText();
QString RootName(SettingsRoot root);
// The full path of a root's settings file.
QString SettingsFilePath(SettingsRoot root);

// Reads a value; returns the default (as text) when the key is missing.
QString GetSetting(SettingsRoot root, const QString& section, const QString& key,
                   const QVariant& defaultValue);
// Reads a value with the default from the program's defaults table (empty
// text when the table has none).
QString GetSetting(SettingsRoot root, const QString& section, const QString& key);
void SaveSetting(SettingsRoot root, const QString& section, const QString& key,
                 const QString& value);

// Reads several values of one root with one look at its file, as GetSetting
// reads each.
class SettingsReader {
  public:
    explicit SettingsReader(SettingsRoot root);
    ~SettingsReader();
    SettingsReader(const SettingsReader&) = delete;
    SettingsReader& operator=(const SettingsReader&) = delete;

    QString get(const QString& section, const QString& key, const QVariant& defaultValue) const;
    QString get(const QString& section, const QString& key) const;

  private:
    SettingsRoot m_root;
    std::unique_ptr<QSettings> m_store;
};
bool HasSetting(SettingsRoot root, const QString& section, const QString& key);

// The default the program uses for a key when the caller gives none, and
// whether the table knows the key.
QString SettingDefault(SettingsRoot root, const QString& section, const QString& key,
                       bool* known = nullptr);

// Text forms of stored values.
QString BoolSettingText(bool value);  // "True" / "False"
// "True"/"False" in any case, or a number (non-zero is true); anything else false.
bool SettingToBool(const QString& text);
// Leading whole number of the text, 0 when none.
int SettingToInt(const QString& text);
// A real number written in the user's number format.
QString RealSettingText(double value);
// A real number read from the user's number format (or with ".").
double SettingToReal(const QString& text);

// Makes the store reread its files (tests change XDG_CONFIG_HOME).
void ResetSettingsStoreForTesting();

}  // namespace tilm
