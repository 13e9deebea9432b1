/*
 * Maps the graph appearance to the product's Colours settings and back. AppearanceLineKeys gives
 * the lines in stored order, and IsDepth picks each key's form. Depth lines, Batt and AirPlant get
 * "-Sty" and "-Sym" keys and a bare colour key; the other lines get "Sty", "Sym" and a "Col"
 * suffix. ReadGraphAppearance and SaveGraphAppearance walk the same key lists in the same order,
 * so an index into GraphAppearance names the same key in both directions.
 */
#include "graphappearance.h"

#include "chartcontrol.h"
#include "graphstyle.h"
#include "usersettings.h"

namespace tilm {

const std::array<AppearanceItem, 3> kStyleItems{
    {{"Solid", kStyleSolid}, {"Dotted", kStyleDotted}, {"Cubic Spline", kStyleSpline}}};
const std::array<AppearanceItem, 10> kSymbolItems{{{"Dot", kSymbolDot},
                                                   {"Circle", kSymbolCircle},
                                                   {"Square", kSymbolSquare},
                                                   {"Diamond", kSymbolDiamond},
                                                   {"Up triangle", kSymbolUpTriangle},
                                                   {"Down triangle", kSymbolDownTriangle},
                                                   {"Rectangle h", kSymbolRectangleH},
                                                   {"Rectangle V", kSymbolRectangleV},
                                                   {" +", kSymbolPlus},
                                                   {" x", kSymbolCross}}};

namespace {
const QString kColours = QStringLiteral("Colours");

// True for the lines that take the dashed key form: any name ending in "cm" (10cm to 120cm), plus
// Batt and AirPlant.
bool IsDepth(const QString& line) {
    return line.endsWith(QLatin1String("cm")) || line == QLatin1String("Batt") ||
           line == QLatin1String("AirPlant");
}

// A missing key returns the fallback as text, so it parses back to the fallback. Stored text that
// does not parse after trimming, such as "12a", also gives the fallback.
int StoredInt(const QString& key, int fallback) {
    const QString text = GetSetting(SettingsRoot::Product, kColours, key, QString::number(fallback));
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}
}  // namespace

QStringList AppearanceLineKeys() {
    QStringList keys{QStringLiteral("Date1"),    QStringLiteral("Date2"),
                     QStringLiteral("Profile1"), QStringLiteral("Profile2"),
                     QStringLiteral("Profile3"), QStringLiteral("AVE")};
    // Twelve depth keys, 10cm to 120cm in steps of 10, so the list holds 6 + 12 + 2 = 20 entries,
    // the size of the style and symbol arrays.
    for (int d = 10; d <= 120; d += 10) keys << QStringLiteral("%1cm").arg(d);
    keys << QStringLiteral("Batt") << QStringLiteral("AirPlant");
    return keys;
}

QString StyleKey(const QString& line) {
    return line + (IsDepth(line) ? QStringLiteral("-Sty") : QStringLiteral("Sty"));
}

QString SymbolKey(const QString& line) {
    return line + (IsDepth(line) ? QStringLiteral("-Sym") : QStringLiteral("Sym"));
}

QStringList AppearanceColourKeys() {
    QStringList keys;
    for (const QString& line : AppearanceLineKeys())
        keys << (IsDepth(line) ? line : line + QStringLiteral("Col"));
    // The 20 line colours plus these three bars make the 23 colour entries.
    keys << QStringLiteral("Rain") << QStringLiteral("Irrigation") << QStringLiteral("Rain Gauge");
    return keys;
}

GraphAppearance ReadGraphAppearance() {
    GraphAppearance a;
    const QStringList lines = AppearanceLineKeys();
    // The bound 20 relies on AppearanceLineKeys returning exactly 20 keys. A missing style reads
    // as kStyleSolid and a missing symbol as kSymbolCircle.
    for (int i = 0; i < 20; ++i) {
        a.style[size_t(i)] = StoredInt(StyleKey(lines[i]), kStyleSolid);
        a.symbol[size_t(i)] = StoredInt(SymbolKey(lines[i]), kSymbolCircle);
    }
    const QStringList colours = AppearanceColourKeys();
    for (int i = 0; i < 23; ++i)
        a.colour[size_t(i)] = ColourFromNumber(StoredInt(colours[i], 0));
    return a;
}

// Writes the styles, then the symbols, then the colours, each as decimal text. Colours go through
// NumberFromColour, the reverse of the conversion on reading.
void SaveGraphAppearance(const GraphAppearance& a) {
    const QStringList lines = AppearanceLineKeys();
    for (int i = 0; i < 20; ++i)
        SaveSetting(SettingsRoot::Product, kColours, StyleKey(lines[i]),
                    QString::number(a.style[size_t(i)]));
    for (int i = 0; i < 20; ++i)
        SaveSetting(SettingsRoot::Product, kColours, SymbolKey(lines[i]),
                    QString::number(a.symbol[size_t(i)]));
    const QStringList colours = AppearanceColourKeys();
    for (int i = 0; i < 23; ++i)
        SaveSetting(SettingsRoot::Product, kColours, colours[i],
                    QString::number(NumberFromColour(a.colour[size_t(i)])));
}

}  // namespace tilm
