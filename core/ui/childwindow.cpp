/*
 * Gives each child window one load and one unload. load() runs Form_Load once, and the first close
 * runs Form_Unload and removes the window's tag from the registry.
 */
#include "childwindow.h"

#include <QCloseEvent>

#include "formregistry.h"

namespace tilm {

ChildWindow::ChildWindow(QWidget* parent) : QWidget(parent) {}

QSize ChildWindow::sizeHint() const {
    return QWidget::sizeHint().expandedTo(minimumSize());
}

void ChildWindow::load() {
    if (m_loaded) return;
    m_loaded = true;
    Form_Load();
}

void ChildWindow::closeEvent(QCloseEvent* event) {
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
        UnregisterChildWindow(m_tag);
    }
    event->accept();
}

}  // namespace tilm
