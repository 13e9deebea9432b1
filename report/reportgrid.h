#pragma once

// What the report grid shows: the rows' categories, the category colours,
// the sort orders, the cell texts and the column widths.

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

#include "graphstyle.h"
#include "reportrows.h"

namespace tilm {

enum class ReportCategory { Full = 0, Refill = 1, Correct = 2 };

// ReportMode 0 reports on the Sum values, 1 on the Root values.
constexpr int kReportOnSum = 0;
constexpr int kReportOnRoot = 1;

// The row's percentage under the mode below Full: Full; else above Refill:
// Refill; else Correct (both tests strict).
ReportCategory CategoryOf(const ReportRow& row, int reportMode);
// The name of a category, which also names its map icon ("Full", "Refill", "Correct").
QString CategoryName(ReportCategory category);

// CategoryColours: decimal colour numbers (red + 256 green + 65536 blue),
// entries 0 Full, 1 Refill, 2 Correct; further entries are carried along.
QStringList DefaultCategoryColours();
// The stored RepColours value split at ","; missing leading entries take
// their defaults.
QStringList ParseCategoryColours(const QString& stored);
QString JoinCategoryColours(const QStringList& colours);
// The colour of entry i; an entry that is not a number gives its default.
QColor CategoryColour(const QStringList& colours, int index);
QString ColourNumberText(const QColor& colour);

// SortMode: 0 Sum %, 1 Root %, 2 Block Name, 3 Profile #, 4 U-Refill %, 5 L-Refill %.
// The "Sort Order" option index -> SortMode.
int SortModeForOption(int optionIndex);
// The option index of a SortMode.
int OptionForSortMode(int sortMode);
// Writes every row's SortKey and orders the rows by it, descending; rows
// with equal keys keep their order. Block Name keys compare as texts
// (case-sensitive, by character codes), every other key as a number.
void SortReportRows(ReportRows& rows, int sortMode);

// The grid.
constexpr int kReportColumnCount = 10;
// Header texts of the ten columns in the current language.
QStringList ReportHeaderTexts();
QString ReportCellText(const ReportRow& row, int column);
// Default column widths in twips.
std::array<int, kReportColumnCount> DefaultReportColumnWidths();
// The widths a stored ReportColWidths value gives: its parts, in order, set
// the columns they reach; other columns and parts that are not whole numbers
// keep the defaults.
std::array<int, kReportColumnCount> ReportColumnWidths(const QString& stored);
QString JoinColumnWidths(const std::array<int, kReportColumnCount>& widths);

}  // namespace tilm
