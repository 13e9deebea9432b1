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
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            &ImportWindow::ml_RuntimeSupport_LanguageChanged, Qt::UniqueConnection);
}

void ImportWindow::ml_RuntimeSupport_LanguageChanged(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
    ApplyCaptions();
}

void ImportWindow::reject() {
    if (busy()) return;
    QDialog::reject();
}

void ImportWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

}  // namespace tilm
