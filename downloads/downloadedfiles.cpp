#include "downloadedfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "programfolder.h"
#include "readingsimport.h"
#include "usersettings.h"

namespace tilm {

QList<DownloadedFile> ListDownloadedFiles(const QString& folder, const QString& extension) {
    QList<DownloadedFile> files;
    const QString ext = extension.toUpper();
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.toUpper().endsWith(ext)) continue;
        files.append({name.left(name.indexOf(QLatin1Char('.'))), name});
    }
    return files;
}

QString RivasondeConverterPath() {
    const QString setting = GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                       QStringLiteral("RivasondeConverter"))
                                .trimmed();
    if (setting.isEmpty()) return RivasondeDataFolder() + QStringLiteral("/RivasondeCSV.exe");
    if (QDir::isRelativePath(setting)) return ProgramFolder() + QLatin1Char('/') + setting;
    return setting;
}

bool StartConverterProgram(const QString& program, QString* error) {
    const QFileInfo info(program);
    const QString hint = QStringLiteral(
        "\r\n\r\nSet the converter's path as RivasondeConverter in the section Settings of the "
        "Tilmarvex settings.");
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("The converter program was not found:\r\n") + program + hint;
        return false;
    }
    if (!info.isExecutable()) {
        if (error)
            *error = QStringLiteral("The converter program cannot be run:\r\n") + program + hint;
        return false;
    }
    if (!QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath())) {
        if (error)
            *error =
                QStringLiteral("The converter program could not be started:\r\n") + program + hint;
        return false;
    }
    return true;
}

}  // namespace tilm
