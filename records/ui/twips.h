#pragma once

// Window layouts are designed in twips (1440 to the inch).

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace tilm {

inline int Twips(double twips) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return int(twips * dpi / 1440.0 + 0.5);
}

inline void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

}  // namespace tilm
