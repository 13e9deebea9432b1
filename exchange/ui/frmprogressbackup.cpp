/*
 * Keeps a single non-modal please-wait notice, created on first use and afterwards only shown and
 * hidden. g_window is a QPointer, so if the notice is destroyed, for instance with its parent, the
 * next call creates a new one; parent matters only at creation.
 */
#include "frmprogressbackup.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "mlstrings.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

frmProgressBackup::frmProgressBackup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmProgressBackup"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {Label1, Label2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    ApplyCaptions();
}

void frmProgressBackup::ApplyCaptions() {
    setWindowTitle(ProgramTitle());
    Label1->setText(LoadText(331));
    Label2->setText(LoadText(330));
    const QSize designed(Twips(3525, this), Twips(1005, this, true));
    // The width is at least 4500 twips; ApplyCaptions runs again on each language change, so the
    // size follows the new texts.
    setMinimumSize(designed.expandedTo(QSize(Twips(4500, this), 0)));
    resize(minimumSize().expandedTo(sizeHint()));
}

namespace {
QPointer<frmProgressBackup> g_window;
}

frmProgressBackup* ProgressBackupWindow(QWidget* parent) {
    if (!g_window) g_window = new frmProgressBackup(parent);
    return g_window;
}

void ShowProgressBackup(QWidget* parent) {
    frmProgressBackup* w = ProgressBackupWindow(parent);
    w->show();
    w->raise();
    // Handling pending events lets the notice paint before the blocking work starts, while user
    // input is left unprocessed.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideProgressBackup() {
    if (g_window) g_window->hide();
}

}  // namespace tilm
