#include "commports.h"

#include "usersettings.h"

namespace tilm {

namespace {
const QString kSection = QStringLiteral("CommPorts");
}

QString CommPortLabel(int port) {
    return QStringLiteral("Comm %1").arg(port);
}

QString CommPortDevice(int port) {
    if (port < kFirstCommPort || port > kLastCommPort) return QString();
    const QByteArray override = qgetenv(QStringLiteral("TILMARVEX_COMM%1").arg(port).toLatin1());
    if (!override.isEmpty()) return QString::fromLocal8Bit(override);
    const QString key = QStringLiteral("Comm%1").arg(port);
    const QString saved = GetSetting(SettingsRoot::Product, kSection, key, QString()).trimmed();
    if (!saved.isEmpty()) return saved;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

void SaveCommPortDevice(int port, const QString& device) {
    if (port < kFirstCommPort || port > kLastCommPort) return;
    SaveSetting(SettingsRoot::Product, kSection, QStringLiteral("Comm%1").arg(port), device);
}

}  // namespace tilm
