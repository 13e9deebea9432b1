/*
 * Reads and writes the chart colours, hidden-line flags and a few chart options through the user
 * settings store, turning the stored text into colours, numbers and flags. Colours are kept as one
 * number with red in the low byte, green in the next and blue in the third.
 */
#include "graphstyle.h"

#include "usersettings.h"

namespace tilm {

namespace {
// Section shared by the hidden-line flags, the rain-gauge flag, PCMetric and AVESpan.
const QString kSettings = QStringLiteral("Settings");
}

QString ReadColourSetting(const QString& key) {
    return GetSetting(SettingsRoot::Product, QStringLiteral("Colours"), key, QStringLiteral("0"));
}

QColor ColourFromNumber(qint64 n) {
    // Bits above the third byte are masked off: 255 gives pure red, 65280 pure green.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

qint64 NumberFromColour(const QColor& c) {
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

QColor ColourSetting(const QString& key) {
    return ColourFromNumber(SettingToInt(ReadColourSetting(key)));
}

int CodeSetting(const QString& key) {
    return SettingToInt(ReadColourSetting(key));
}

// Block 1 with code 11 gives "SLDepth_1_11", block 11 with code 1 gives "SLDepth_11_1".
QString HiddenLineKey(const QString& prefix, qint64 blockId, int code) {
    return prefix + QString::number(blockId) + QLatin1Char('_') + QString::number(code);
}

bool ReadHiddenLine(const QString& prefix, qint64 blockId, int code) {
    return SettingToBool(GetSetting(SettingsRoot::Product, kSettings,
                                    HiddenLineKey(prefix, blockId, code), QStringLiteral("False")));
}

void SaveHiddenLine(const QString& prefix, qint64 blockId, int code, bool hidden) {
    SaveSetting(SettingsRoot::Product, kSettings, HiddenLineKey(prefix, blockId, code),
                BoolSettingText(hidden));
}

// Tells a flag saved as false from one never saved, which ReadHiddenLine reads alike as false.
bool HasHiddenLine(const QString& prefix, qint64 blockId, int code) {
    return HasSetting(SettingsRoot::Product, kSettings, HiddenLineKey(prefix, blockId, code));
}

bool BlockRainGaugeActive(qint64 blockId) {
    return SettingToBool(GetSetting(SettingsRoot::Product, kSettings,
                                    QStringLiteral("RGActive_%1").arg(blockId),
                                    QStringLiteral("False")));
}

int MetricFlagSetting() {
    // Read under the program-title root, unlike the product-name keys in this file.
    return SettingToInt(GetSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"),
                                   QStringLiteral("2")));
}

int AveSpanSetting() {
    return SettingToInt(GetSetting(SettingsRoot::Product, kSettings, QStringLiteral("AVESpan"),
                                   QStringLiteral("45")));
}

}  // namespace tilm
