/*
 * Checks the report grid helpers. It covers the category a row falls in under each report mode,
 * the order each sort option gives, the cell and header texts, and the stored forms of the
 * category colours and column widths. Two local helpers build rows with only the needed fields and
 * reduce a sorted list to its profile ids. The sort test switches the decimal symbol to a comma
 * and back, so later tests see the dot again.
 */
#include <gtest/gtest.h>

#include "modgen.h"
#include "reportgrid.h"

using namespace tilm;

namespace {

// Fields not passed stay 0, so a row built with only a percentage has Full 0 and Refill 0.
ReportRow row(qint64 profile, const QString& block, double sumPct = 0, double rootPct = 0,
              double full = 0, double refill = 0) {
    ReportRow r;
    r.ProfileID = profile;
    r.BlockDesc = block;
    r.SumPct = sumPct;
    r.RootPct = rootPct;
    r.Full = full;
    r.Refill = refill;
    return r;
}

std::vector<qint64> order(const ReportRows& rows) {
    std::vector<qint64> ids;
    for (const ReportRow& r : rows) ids.push_back(r.ProfileID);
    return ids;
}

}  // namespace

// The edges are strict: a value equal to Full (20) or Refill (80) is Correct. The case 50 with
// Full 60 and Refill 40 is both below Full and above Refill, and it comes out Full, so the Full
// test wins.
TEST(ReportGrid, CategoriesAtTheirStrictEdges) {
    struct {
        double p, full, refill;
        ReportCategory expected;
    } cases[] = {
        {0, 0, 0, ReportCategory::Correct},      {19.99, 20, 80, ReportCategory::Full},
        {20, 20, 80, ReportCategory::Correct},   {80, 20, 80, ReportCategory::Correct},
        {80.01, 20, 80, ReportCategory::Refill}, {50, 60, 40, ReportCategory::Full},
        {-5, 0, 100, ReportCategory::Full},      {120, 0, 100, ReportCategory::Refill},
    };
    // Each case runs once with the value as SumPct in Sum mode and once as RootPct in Root mode,
    // with the other percentage left at 0.
    for (const auto& c : cases) {
        EXPECT_EQ(CategoryOf(row(1, "b", c.p, 0, c.full, c.refill), kReportOnSum), c.expected)
            << c.p;
        EXPECT_EQ(CategoryOf(row(1, "b", 0, c.p, c.full, c.refill), kReportOnRoot), c.expected)
            << c.p;
    }
    // The mode picks the percentage.
    const ReportRow r = row(1, "b", 50, 90, 20, 80);
    EXPECT_EQ(CategoryOf(r, kReportOnSum), ReportCategory::Correct);
    EXPECT_EQ(CategoryOf(r, kReportOnRoot), ReportCategory::Refill);
    EXPECT_EQ(CategoryName(ReportCategory::Refill), QStringLiteral("Refill"));
}

TEST(ReportGrid, EverySortOrderDescendingWithTiesKept) {
    // Profile, block, SumPct, RootPct, Full, Refill.
    const ReportRows base = {
        row(1, "North", 5, 10, 20, 50),   row(2, "north", -3.5, 10, 30, 50),
        row(3, "North", 120, 7, 20, 60),  row(12, "North", 5, 11, 30, 60),
        row(4, "Alpha", -3.5, 7, 20, 50), row(5, "Zulu", 5, 10, 20, 50),
    };
    // Every order is descending and ties keep their input order. For example, U-Refill % (Full)
    // puts 2 and 12 at 30 first, then 1, 3, 4, 5 at 20.
    struct {
        int option;  // the "Sort Order" option
        int mode;
        std::vector<qint64> expected;
    } cases[] = {
        {0, 0, {3, 1, 12, 5, 2, 4}},  // Sum %: 120, 5 (x3 in list order), -3.5 (x2)
        {5, 1, {12, 1, 2, 5, 3, 4}},  // Root %
        {1,
         2,
         {2, 5, 3, 12, 1,
          4}},  // Block Name by character codes: north, Zulu, North3, North12, North1, Alpha
        {2, 3, {12, 5, 4, 3, 2, 1}},  // Profile #: numbers, 12 before 3
        {3, 4, {2, 12, 1, 3, 4, 5}},  // U-Refill %
        {4, 5, {3, 12, 1, 2, 4, 5}},  // L-Refill %
    };
    // Each case sorts a fresh copy of the base rows and checks that option and mode map onto each
    // other both ways.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SortModeForOption(c.option), c.mode);
        EXPECT_EQ(OptionForSortMode(c.mode), c.option);
        ReportRows rows = base;
        SortReportRows(rows, c.mode);
        EXPECT_EQ(order(rows), c.expected);
    }
    // Sorting fills SortKey. In Block Name mode it is the block name followed by the profile id,
    // which is why North3 sorts above North12 and lowercase north leads. In Sum mode it is the
    // percentage text.
    ReportRows rows = base;
    SortReportRows(rows, 2);
    EXPECT_EQ(rows[0].SortKey, QStringLiteral("north2"));
    EXPECT_EQ(rows[1].SortKey, QStringLiteral("Zulu5"));
    SortReportRows(rows, 0);
    EXPECT_EQ(rows.back().SortKey, QStringLiteral("-3.5"));

    // Keys are written in the user's decimal symbol and read back from it.
    SetDecimalSymbol(QLatin1Char(','));
    // With a comma the keys read 5,5, 12,25 and 5,25. Compared as text, 5,5 would lead, but they
    // are read back as numbers, giving 12.25, 5.5, 5.25.
    ReportRows comma = {row(1, "a", 5.5), row(2, "a", 12.25), row(3, "a", 5.25)};
    SortReportRows(comma, 0);
    SetDecimalSymbol(QLatin1Char('.'));
    EXPECT_EQ(order(comma), (std::vector<qint64>{2, 1, 3}));
    EXPECT_EQ(comma[0].SortKey, QStringLiteral("12,25"));

    ReportRows empty;
    SortReportRows(empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(ReportGrid, CellTextsColoursAndWidths) {
    // Cells come in header order: block, profile, Sum %, Root %, Full, Refill, the two
    // recommendations, cultivar and last reading. Whole numbers print without decimals.
    ReportRow r = row(12, "North", 12.5, 7, 20, 55.5);
    r.SumRec = QStringLiteral("5mm");
    r.RootRec = QStringLiteral("NA");
    r.CultivarDesc = QStringLiteral("Vines");
    r.LastReading = QStringLiteral("x");
    QStringList cells;
    for (int c = 0; c < kReportColumnCount; ++c) cells << ReportCellText(r, c);
    EXPECT_EQ(cells,
              (QStringList{"North", "12", "12.5", "7", "20", "55.5", "5mm", "NA", "Vines", "x"}));
    EXPECT_EQ(ReportHeaderTexts().at(6), QStringLiteral("Sum Irr. Recom."));
    EXPECT_EQ(ReportHeaderTexts().at(0), QStringLiteral("Block Name"));

    const QStringList defaults = DefaultCategoryColours();
    // The joined colours end with a comma, and parsing that text gives the defaults back.
    EXPECT_EQ(JoinCategoryColours(defaults), QStringLiteral("15453831,255,64636,"));
    EXPECT_EQ(ParseCategoryColours(JoinCategoryColours(defaults)), defaults);
    EXPECT_EQ(CategoryColour(defaults, 0), QColor(135, 206, 235));
    EXPECT_EQ(CategoryColour(defaults, 1), QColor(255, 0, 0));
    EXPECT_EQ(CategoryColour(defaults, 2), QColor(124, 252, 0));
    EXPECT_EQ(ColourNumberText(QColor(135, 206, 235)), QStringLiteral("15453831"));
    // Short or broken stored lists fall back entry by entry.
    const QStringList shortList = ParseCategoryColours(QStringLiteral("65280"));
    // A one-entry list sets category 0 only; the other categories keep their defaults.
    EXPECT_EQ(CategoryColour(shortList, 0), QColor(0, 255, 0));
    EXPECT_EQ(CategoryColour(shortList, 2), QColor(124, 252, 0));
    // An entry that is not a number falls back to that category's default.
    EXPECT_EQ(CategoryColour(ParseCategoryColours(QStringLiteral("x,255,1")), 0),
              QColor(135, 206, 235));

    using W = std::array<int, kReportColumnCount>;
    EXPECT_EQ(ReportColumnWidths(QString()), DefaultReportColumnWidths());
    // Stored widths fill the columns from the left and the rest keep the defaults: 1700, 750, four
    // times 800, then four times 1700.
    EXPECT_EQ(ReportColumnWidths(QStringLiteral("900,900")),
              (W{900, 900, 800, 800, 800, 800, 1700, 1700, 1700, 1700}));
    EXPECT_EQ(ReportColumnWidths(QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12")),
              (W{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Entries that are not whole numbers, such as abc and 12.5, give the defaults 1700 and 750
    // rather than a truncated number.
    EXPECT_EQ(ReportColumnWidths(QStringLiteral("abc,12.5,300")),
              (W{1700, 750, 300, 800, 800, 800, 1700, 1700, 1700, 1700}));
    // Unlike the colour list, the joined widths carry no trailing comma.
    EXPECT_EQ(JoinColumnWidths(W{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
}
