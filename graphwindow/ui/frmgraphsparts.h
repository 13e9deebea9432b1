#pragma once
// Small pieces the graph window's handler files share.
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace tilm {

inline const QString kSLPrefix = QStringLiteral("SLDepth_");
inline const QString kTempPrefix = QStringLiteral("TempDepth_");

inline QColor BackColour(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

inline QIcon Swatch(const QColor& c) {
    QPixmap pm(14, 14);
    pm.fill(c);
    return QIcon(pm);
}

}  // namespace tilm
