#include "frmprogress.h"
#include "twips.h"

#include <QApplication>
#include <QMdiArea>
#include <QWindow>
#include <QProgressBar>
#include <QScreen>

#include "formregistry.h"
#include "mlstrings.h"

namespace tilm {

namespace {
int twips(int t) { return Twips(t); }
}  // namespace

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prgBar"));
    m_bar->setRange(0, kMaximum);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(0, 0, twips(495), twips(255));
    setFixedSize(twips(510), twips(240));
    ApplyNoCaptions();
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int id, const QString& name) {
                SetCurrentLanguage(id, name);
                ApplyNoCaptions();
            });
}

frmProgress::~frmProgress() {
    if (CurrentProgressSink() == this) SetProgressSink(nullptr);
}

void frmProgress::setSteps(int count) {
    m_bar->setMaximum(kMaximum);
    m_stepSize = count == 0 ? float(kMaximum) : float(kMaximum) / float(count);
    m_value = 0;
    m_bar->setValue(0);
}

void frmProgress::show() {
    placeInProgramWindow();
    QWidget::show();
    raise();
    repaint();
}

// At 45, 45 twips from the corner of the program's document area, above the
// program's window, while that window is shown: the corner of the screen is
// where a desktop keeps its panel (which hides so small a window), or where
// the program's own menu is. Without it, the corner of the screen's free area.
void frmProgress::placeInProgramWindow() {
    const QPoint offset(twips(45), twips(45));
    QMdiArea* area = FormRegistryArea();
    if (area && area->isVisible()) {
        if (!windowHandle()) create();
        if (QWindow* program = area->window()->windowHandle())
            windowHandle()->setTransientParent(program);
        move(area->mapToGlobal(offset));
        return;
    }
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) move(s->availableGeometry().topLeft() + offset);
}

void frmProgress::step() {
    if (float(m_bar->maximum()) > m_value + m_stepSize) {
        m_value += m_stepSize;
        m_bar->setValue(int(m_value));
    }
}

void frmProgress::hide() {
    QWidget::hide();
}

frmProgress* frmProgress::install() {
    static frmProgress* window = nullptr;
    if (!window) window = new frmProgress;
    SetProgressSink(window);
    return window;
}

}  // namespace tilm
