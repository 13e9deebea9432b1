/*
 * Turns report rows into what the grid shows: each row's category, the category colours kept as
 * comma-separated decimal numbers, the rows sorted by a chosen key, the cell and header texts, and
 * column widths kept as a comma-separated list of twips. Stored texts are read leniently, so bad
 * or missing entries fall back to defaults instead of failing.
 */
#include "reportgrid.h"

#include <algorithm>

#include "mlstrings.h"
#include "modgen.h"

namespace tilm {

ReportCategory CategoryOf(const ReportRow& row, int reportMode) {
    const double p = reportMode == kReportOnRoot ? row.RootPct : row.SumPct;
    // Full is tested first, so a row whose percentage is both below Full and above Refill counts
    // as Full.
    if (p < row.Full) return ReportCategory::Full;
    if (p > row.Refill) return ReportCategory::Refill;
    return ReportCategory::Correct;
}

QString CategoryName(ReportCategory category) {
    switch (category) {
        case ReportCategory::Full:
            return QStringLiteral("Full");
        case ReportCategory::Refill:
            return QStringLiteral("Refill");
        case ReportCategory::Correct:
            break;
    }
    return QStringLiteral("Correct");
}

QStringList DefaultCategoryColours() {
    return {QStringLiteral("15453831"), QStringLiteral("255"), QStringLiteral("64636"), QString()};
}

QStringList ParseCategoryColours(const QString& stored) {
    QStringList colours = stored.split(QLatin1Char(','));
    const QStringList defaults = DefaultCategoryColours();
    // Only entries 0 to 2 are filled in. An empty stored text splits into one empty entry, which
    // stays and later reads as its default in CategoryColour.
    for (int i = int(colours.size()); i < 3; ++i) colours << defaults[i];
    return colours;
}

QString JoinCategoryColours(const QStringList& colours) {
    return colours.join(QLatin1Char(','));
}

QString ColourNumberText(const QColor& colour) { return QString::number(NumberFromColour(colour)); }

QColor CategoryColour(const QStringList& colours, int index) {
    bool ok = false;
    const qint64 n = index < colours.size() ? colours[index].trimmed().toLongLong(&ok) : 0;
    // Only values that fit in 24 bits are taken. Negative, larger or non-numeric entries fall back
    // to a default, and so do indexes past the list.
    if (ok && n >= 0 && n <= 0xFFFFFF) return ColourFromNumber(n);
    const QStringList defaults = DefaultCategoryColours();
    // Indexes above 2 are clamped to entry 2, so a bad extra entry carried along still gets a
    // colour.
    return ColourFromNumber(defaults.value(std::clamp(index, 0, 2)).toLongLong());
}

int SortModeForOption(int optionIndex) {
    // Option 5 gives Root % (mode 1), and options 1 to 4 give modes 2 to 5.
    static constexpr int kModes[6] = {0, 2, 3, 4, 5, 1};
    return optionIndex >= 0 && optionIndex < 6 ? kModes[optionIndex] : 0;
}

int OptionForSortMode(int sortMode) {
    // Finds the option by scanning the table; a mode that is not in it gives option 0.
    for (int i = 0; i < 6; ++i)
        if (SortModeForOption(i) == sortMode) return i;
    return 0;
}

void SortReportRows(ReportRows& rows, int sortMode) {
    for (ReportRow& r : rows) {
        switch (sortMode) {
            case 1:
                r.SortKey = ToLocalDecimal(r.RootPct);
                break;
            case 2:
                r.SortKey = r.BlockDesc + QString::number(r.ProfileID);
                break;
            case 3:
                r.SortKey = QString::number(r.ProfileID);
                break;
            case 4:
                r.SortKey = ToLocalDecimal(r.Full);
                break;
            case 5:
                r.SortKey = ToLocalDecimal(r.Refill);
                break;
            default:
                r.SortKey = ToLocalDecimal(r.SumPct);
                break;
        }
    }
    // Block Name keys join the description and the profile number, and they sort descending by
    // character codes, so "A9" comes before "A10".
    if (sortMode == 2) {
        std::stable_sort(rows.begin(), rows.end(), [](const ReportRow& a, const ReportRow& b) {
            return QString::compare(a.SortKey, b.SortKey, Qt::CaseSensitive) > 0;
        });
        return;
    }
    // Numeric keys are read back from their texts, as they are shown.
    std::vector<std::pair<double, ReportRow>> keyed;
    keyed.reserve(rows.size());
    // Each local key text is turned back into invariant form and read with Val. The rows are moved
    // into the pairs and moved back in sorted order.
    for (ReportRow& r : rows) keyed.emplace_back(Val(ToInvariantDecimal(r.SortKey)), std::move(r));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
}

QStringList ReportHeaderTexts() {
    // Same order as the columns of ReportCellText, 0 to 9.
    return {LoadText(205),
            LoadText(204),
            LoadText(206),
            LoadText(201),
            LoadText(203),
            LoadText(202),
            QStringLiteral("Sum Irr. Recom."),
            QStringLiteral("Root Irr. Recom."),
            LoadText(65),
            LoadText(37)};
}

QString ReportCellText(const ReportRow& row, int column) {
    switch (column) {
        case 0:
            return row.BlockDesc;
        case 1:
            return QString::number(row.ProfileID);
        case 2:
            return ToLocalDecimal(row.SumPct);
        case 3:
            return ToLocalDecimal(row.RootPct);
        case 4:
            return ToLocalDecimal(row.Full);
        case 5:
            return ToLocalDecimal(row.Refill);
        case 6:
            return row.SumRec;
        case 7:
            return row.RootRec;
        case 8:
            return row.CultivarDesc;
        case 9:
            return row.LastReading;
        default:
            return QString();
    }
}

std::array<int, kReportColumnCount> DefaultReportColumnWidths() {
    return {1700, 750, 800, 800, 800, 800, 1700, 1700, 1700, 1700};
}

std::array<int, kReportColumnCount> ReportColumnWidths(const QString& stored) {
    std::array<int, kReportColumnCount> widths = DefaultReportColumnWidths();
    if (stored.isEmpty()) return widths;
    const QStringList parts = stored.split(QLatin1Char(','));
    for (int i = 0; i < kReportColumnCount && i < parts.size(); ++i) {
        bool ok = false;
        const int w = parts[i].trimmed().toInt(&ok);
        // A width of zero is kept. A negative or non-integer part leaves that column's default, so
        // "900,x,-5" sets only column 0, to 900.
        if (ok && w >= 0) widths[i] = w;
    }
    return widths;
}

QString JoinColumnWidths(const std::array<int, kReportColumnCount>& widths) {
    QStringList parts;
    for (int w : widths) parts << QString::number(w);
    // Inverse of ReportColumnWidths for any ten non-negative widths.
    return parts.join(QLatin1Char(','));
}

}  // namespace tilm
