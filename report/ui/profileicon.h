#pragma once

// One profile icon on the report's farm map: a small stretched picture that
// keeps its place in twips inside the map frame and passes its mouse events
// to the window.

#include <QLabel>
#include <functional>

namespace tilm {

class ProfileIcon : public QLabel {
    Q_OBJECT
  public:
    ProfileIcon(int index, QWidget* parent);

    int index() const { return m_index; }
    // The profile id as decimal text.
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    int leftTwips() const { return m_left; }
    int topTwips() const { return m_top; }
    void moveTwips(int left, int top);

    // x and y: the pointer inside the icon, in twips.
    std::function<void(ProfileIcon*, Qt::MouseButton, Qt::MouseButtons, QPoint)> mouseDown;
    std::function<void(ProfileIcon*, Qt::MouseButtons, QPoint)> mouseMove;
    std::function<void(ProfileIcon*)> mouseUp;
    std::function<void(ProfileIcon*)> doubleClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QPoint twipsOf(const QPointF& pixels) const;

    int m_index;
    QString m_tag;
    int m_left = 0, m_top = 0;
};

}  // namespace tilm
