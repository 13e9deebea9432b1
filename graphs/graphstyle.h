#pragma once
// The look of the chart lines as the Colours settings keep it.
#include <QColor>
#include <QString>

namespace tilm {

// The stored text of a Colours key under the product name; "0" when missing.
QString ReadColourSetting(const QString& key);
// A stored colour number (red in the low byte) as a colour.
QColor ColourFromNumber(qint64 number);
qint64 NumberFromColour(const QColor& colour);
// ReadColourSetting read as a colour / a whole number.
QColor ColourSetting(const QString& key);
int CodeSetting(const QString& key);

// Key of a hidden-line flag: prefix ("SLDepth_", "TempDepth_"), block id,
// a separator and the line code, so blocks 1 and 11 never share a key.
QString HiddenLineKey(const QString& prefix, qint64 blockId, int code);
bool ReadHiddenLine(const QString& prefix, qint64 blockId, int code);
void SaveHiddenLine(const QString& prefix, qint64 blockId, int code, bool hidden);
bool HasHiddenLine(const QString& prefix, qint64 blockId, int code);

// RGActive_<block>: the block's probes carry a rain gauge.
bool BlockRainGaugeActive(qint64 blockId);
// PCMetric under the program title, 2 when missing (1 means metric).
int MetricFlagSetting();
// AVESpan under the product name, 45 when missing.
int AveSpanSetting();

// Line codes of the data-line lists beyond the sensors' depth codes.
constexpr int kCodeExtraSensor = 13;
constexpr int kCodeRain = 14;
constexpr int kCodeIrrigation = 15;
constexpr int kCodeRainGauge = 16;
constexpr int kCodeBattery = 17;

}  // namespace tilm
