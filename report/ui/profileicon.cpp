/*
 * A QLabel that shows a scaled, translucent picture on the report map, keeps its place in twips,
 * and forwards mouse events to optional callbacks its owner sets, with pointer positions converted
 * to twips. Every mouse event is accepted, so none reaches the map frame beneath.
 */
#include "profileicon.h"

#include <QMouseEvent>

#include "twips.h"

namespace tilm {

ProfileIcon::ProfileIcon(int index, QWidget* parent) : QLabel(parent), m_index(index) {
    setObjectName(QStringLiteral("ImgIcon_%1").arg(index));
    setScaledContents(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The default size of 240 by 255 twips is converted with the parent's horizontal and vertical
    // scales.
    resize(Twips(240, parent), Twips(255, parent, true));
}

void ProfileIcon::moveTwips(int left, int top) {
    // The twip values are kept so the place reads back exactly, not rounded back from pixels.
    m_left = left;
    m_top = top;
    move(Twips(left, parentWidget()), Twips(top, parentWidget(), true));
}

QPoint ProfileIcon::twipsOf(const QPointF& pixels) const {
    // The pointer position is rounded to whole pixels before conversion.
    return QPoint(ToTwips(qRound(pixels.x()), this), ToTwips(qRound(pixels.y()), this, true));
}

void ProfileIcon::mousePressEvent(QMouseEvent* event) {
    if (mouseDown) mouseDown(this, event->button(), event->buttons(), twipsOf(event->position()));
    event->accept();
}

void ProfileIcon::mouseMoveEvent(QMouseEvent* event) {
    if (mouseMove) mouseMove(this, event->buttons(), twipsOf(event->position()));
    event->accept();
}

void ProfileIcon::mouseReleaseEvent(QMouseEvent* event) {
    if (mouseUp) mouseUp(this);
    event->accept();
}

void ProfileIcon::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only left-button double-clicks reach the callback; others are still accepted.
    if (event->button() == Qt::LeftButton && doubleClick) doubleClick(this);
    event->accept();
}

}  // namespace tilm
