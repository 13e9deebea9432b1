#pragma once
// The graph appearance settings: per kind of line its style and marker
// symbol, and the colours of the lines and bars, as the Colours keys keep
// them (20 style keys, 20 symbol keys, 23 colour keys).
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

namespace tilm {

// The lines that carry a style and a symbol, in the order they are stored:
// Date1, Date2, Profile1..3, AVE, 10cm..120cm, Batt, AirPlant.
QStringList AppearanceLineKeys();
// The style key and symbol key of a line ("Date1Sty", "10cm-Sty", ...).
QString StyleKey(const QString& line);
QString SymbolKey(const QString& line);
// The colour keys in the order they are stored: Date1Col, Date2Col,
// Profile1Col..3, AVECol, 10cm..120cm, Batt, AirPlant, Rain, Irrigation, Rain Gauge.
QStringList AppearanceColourKeys();

struct GraphAppearance {
    std::array<int, 20> style{};   // by AppearanceLineKeys; 1 Solid, 2 Dotted, 3 Cubic Spline
    std::array<int, 20> symbol{};  // 2..11
    std::array<QColor, 23> colour{};
};

// The stored values: a missing style reads 1, a missing symbol 3, a missing colour black.
GraphAppearance ReadGraphAppearance();
// Writes all 63 keys as decimal text.
void SaveGraphAppearance(const GraphAppearance& appearance);

// The items of the style and symbol lists: text and stored number.
struct AppearanceItem {
    const char* text;
    int value;
};
extern const std::array<AppearanceItem, 3> kStyleItems;
extern const std::array<AppearanceItem, 10> kSymbolItems;

}  // namespace tilm
