#pragma once

// The numbers of the report's farm map: where profile icons are stored and
// how far a drag moves them. Places are twips inside the map frame.

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace tilm {

// The Settings row that keeps a profile icon's place.
QString RepImageKey(qint64 profileId);
// A stored place "left,top"; nullopt when the value has no ",".
std::optional<QPoint> ParseIconPlace(const QString& value);
QString IconPlaceText(QPoint place);

// A right-button drag: the point 100 twips right of and below the icon's
// corner follows the pointer (pointer inside the icon). nullopt when the
// new place is not strictly inside the frame less 100 twips.
std::optional<QPoint> DraggedIconPlace(QPoint icon, QPoint pointer, QSize frame);

// The profile id an icon's tag names: the text after its last "-".
qint64 IconTagProfile(const QString& tag);

}  // namespace tilm
