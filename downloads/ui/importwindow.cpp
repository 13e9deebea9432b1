/*
 * Builds what every import window shares: the heading, the batch runner's file counter and
 * progress bar, and a Close button wired to reject. reject refuses to close while busy() holds. A
 * language change sets the new language, retitles Close and calls the window's own ApplyCaptions.
 */
#include "importwindow.h"

#include <QShowEvent>

#include "mlstrings.h"
#include "readingsfilelist.h"

namespace tilm {

ImportWindow::ImportWindow(QWidget* parent, const QString& objectName)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(objectName);
    lblZyvo = NewHeadingLabel(QStringLiteral("lblZyvo"), this);
    m_batch = new ImportBatchRunner(this);
    lblFilecnt = m_batch->fileCounter();
    pgb = m_batch->progressBar();
    cmdClose = new QPushButton(LoadText(2050), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // With autoDefault off, Enter in the dialog does not press Close.
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &ImportWindow::reject);
    // Qt::UniqueConnection keeps one connection to the broadcast per window.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &ImportWindow::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
}

void ImportWindow::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    cmdClose->setText(LoadText(2050));
    ApplyCaptions();
}

void ImportWindow::reject() {
    if (busy()) return;
    QDialog::reject();
}

void ImportWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for counts, not one the window system sends. m_activated then
    // keeps Form_Activate to the first such show.
    if (!event->spontaneous() && !m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

}  // namespace tilm
