/*
 * Lists the readings files of a folder under a short list text, and finds and starts the external
 * converter program. When the converter cannot start, it builds a message for the user that points
 * at the settings file.
 */
#include "downloadedfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "mlstrings.h"
#include "programfolder.h"
#include "readingsimport.h"
#include "usersettings.h"

namespace tilm {

QList<DownloadedFile> ListDownloadedFiles(const QString& folder, const QString& extension) {
    QList<DownloadedFile> files;
    const QString ext = extension.toUpper();
    // Regular files only: links are never listed (nor followed by the import).
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        // The extension test is a case-insensitive suffix test, so ".csv" and ".CSV" both match.
        if (!name.toUpper().endsWith(ext)) continue;
        // The list text is the name up to its first dot, so "P12.data.CSV" lists as "P12". A name
        // without a dot is kept whole, because left(-1) returns the full string.
        files.append({name.left(name.indexOf(QLatin1Char('.'))), name});
    }
    return files;
}

QString RivasondeConverterPath() {
    const QString setting = GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                       QStringLiteral("RivasondeConverter"))
                                .trimmed();
    if (setting.isEmpty()) return RivasondeDataFolder() + QStringLiteral("/RivasondeCSV.exe");
    // A relative setting is joined to the program folder; an absolute one is returned unchanged.
    if (QDir::isRelativePath(setting)) return ProgramFolder() + QLatin1Char('/') + setting;
    return setting;
}

bool StartConverterProgram(const QString& program, QString* error) {
    const QFileInfo info(program);
    // Every failure message ends with this hint, which names the settings file.
    const QString hint = QStringLiteral("\r\n\r\n") +
                         LoadText(1706).arg(SettingsFilePath(SettingsRoot::Product)) +
                         QStringLiteral("\r\n\r\n") + LoadText(1707);
    if (!info.isFile()) {
        if (error)
            *error = LoadText(1708) + QStringLiteral("\r\n") + program + hint;
        return false;
    }
    if (!info.isExecutable()) {
        if (error)
            *error = LoadText(1709) + QStringLiteral("\r\n") + program + hint;
        return false;
    }
    // Starts the program from its own folder with no arguments and returns without waiting for it.
    if (!QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath())) {
        if (error)
            *error =
                LoadText(1710) + QStringLiteral("\r\n") + program + hint;
        return false;
    }
    return true;
}

}  // namespace tilm
