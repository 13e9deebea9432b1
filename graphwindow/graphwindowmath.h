#pragma once
// The numbers behind the graph window's controls: the date window's
// bounds, the "Custom" period answer, the fixed axis range of the value
// boxes, the read-out's axis mapping and the refill spinners' limits.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tilm {

// The date window's moves compare moments, not days: a reading day is its
// midnight, and an end date that came from now keeps now's time of day
// (also when moved by whole days), so now on the first reading day still
// lies after it.
// Day back from the end: the new end, none when end is at or before first.
std::optional<QDateTime> DayBackEnd(const QDateTime& end, const QDateTime& first);
// Day forward: none when the window moved a day on would begin after last.
std::optional<QDateTime> DayForwardEnd(const QDateTime& end, int viewDays, const QDateTime& last);
// "Refresh Data": a window that begins after last begins on it; an end at or
// before first becomes first; otherwise end stays.
QDateTime RefreshEnd(const QDateTime& end, int viewDays, const QDateTime& first,
                     const QDateTime& last);

// The fixed range of axis 1 from the Max-Y and Min-Y boxes (the user's
// decimal symbol); none when Max-Y is not above Min-Y.
struct AxisRange {
    double min = 0, max = 0;
};
std::optional<AxisRange> FixedAxisRange(const QString& maxText, const QString& minText);

// The read-out of a click at (x day number, y on axis 1): one line per Y
// axis with the value mapped from axis 1 by the axes' ranges. A zero range
// of axis 1 shows y unmapped on every axis.
struct ReadoutAxis {
    QString name;
    double min = 0, max = 0;
};
QString ReadoutText(double x, double y, const std::vector<ReadoutAxis>& axes);
// v to 5 decimals (halves to even), written with up to 15 significant
// digits, no trailing zeros, the user's decimal symbol.
QString ReadoutNumber(double v);

// The refill spinners of one profile: the URAW spinner's minimum is LRAW
// and the LRAW spinner's maximum is URAW, each to the nearest whole number
// (halves to even) and kept within 32-bit integers.
struct RefillSpinnerLimits {
    int urawMinimum = 0, lrawMaximum = 0;
};
RefillSpinnerLimits RefillLimits(double uraw, double lraw);
// A whole number, halves to the even neighbour, clamped to 32-bit integers.
int RoundHalfEvenToInt(double v);

}  // namespace tilm
