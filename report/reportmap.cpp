/*
 * Converts stored profile-icon places to points and back, works out where a dragged icon lands,
 * and reads a profile id from an icon's tag.
 */
#include "reportmap.h"

#include <cmath>

#include "modgen.h"

namespace tilm {

QString RepImageKey(qint64 profileId) {
    return QStringLiteral("RepImage_%1").arg(profileId);
}

std::optional<QPoint> ParseIconPlace(const QString& value) {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    // Each half is read as an invariant decimal and rounded, so "120.6,40" gives (121, 40).
    return QPoint(int(std::lround(Val(ToInvariantDecimal(value.left(comma))))),
                  int(std::lround(Val(ToInvariantDecimal(value.mid(comma + 1))))));
}

QString IconPlaceText(QPoint place) {
    return QStringLiteral("%1,%2").arg(place.x()).arg(place.y());
}

std::optional<QPoint> DraggedIconPlace(QPoint icon, QPoint pointer, QSize frame) {
    // The pointer is relative to the icon; for example, icon (500, 300) with pointer (150, 120)
    // lands at (550, 320).
    const QPoint place = icon + pointer - QPoint(100, 100);
    if (place.x() > 0 && place.x() < frame.width() - 100 && place.y() > 0 &&
        place.y() < frame.height() - 100)
        return place;
    return std::nullopt;
}

qint64 IconTagProfile(const QString& tag) {
    // Without a "-", lastIndexOf gives -1 and the whole tag is read; text that is not a number
    // gives 0.
    return tag.mid(tag.lastIndexOf(QLatin1Char('-')) + 1).trimmed().toLongLong();
}

}  // namespace tilm
