/*
 * Builds the language dialog from twip positions, widening the check box, OK button and dialog to
 * fit the system font. It is driven through prepare, a modal exec and finish. At start-up, prepare
 * announces the stored language and fills the list. OK makes the chosen language current,
 * announces it and closes every registered child window. finish writes the start-up flag back.
 */
#include "languageselect.h"
#include "twips.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "formregistry.h"
#include "mlstrings.h"

namespace tilm {

namespace {
int twips(const QWidget* w, int t) { return Twips(t, w); }
}  // namespace

LanguageSelect::LanguageSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LanguageSelect"));
    setWindowTitle(QStringLiteral("Select Language"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    LanguageList = new QListWidget(this);
    LanguageList->setObjectName(QStringLiteral("LanguageList"));
    LanguageList->setGeometry(twips(this, 120), twips(this, 120), twips(this, 4812),
                              twips(this, 1815));
    chkShowOnStartup =
        new QCheckBox(QStringLiteral("Show this dialog when the program starts"), this);
    chkShowOnStartup->setObjectName(QStringLiteral("chkShowOnStartup"));
    // The designed sizes, widened where the system font needs more room.
    const int boxWidth = qMax(twips(this, 3492), chkShowOnStartup->sizeHint().width());
    chkShowOnStartup->setGeometry(twips(this, 120), twips(this, 2280), boxWidth,
                                  qMax(twips(this, 252), chkShowOnStartup->sizeHint().height()));
    OkButton = new QPushButton(this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    // With a check box hint of 300 pixels at 96 dpi, okX is max(256, 8 + 300 + 8) = 316 and the
    // width max(340, 316 + 73 + 11) = 400, so the list becomes 384 wide.
    const int okX = qMax(twips(this, 3840), twips(this, 120) + boxWidth + twips(this, 120));
    OkButton->setGeometry(okX, twips(this, 2280), twips(this, 1092), twips(this, 372));
    const int width = qMax(twips(this, 5100), okX + twips(this, 1092) + twips(this, 168));
    LanguageList->resize(width - 2 * twips(this, 120), LanguageList->height());
    setFixedSize(width, twips(this, 2805));
    ApplyCaptions();
    connect(OkButton, &QPushButton::clicked, this, &LanguageSelect::OkButton_Click);
    connect(LanguageList, &QListWidget::itemDoubleClicked, this, &LanguageSelect::OkButton_Click);
    // Any announced change, including the one OK makes, updates the current language and the OK
    // caption.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int id, const QString& name) {
                SetCurrentLanguage(id, name);
                ApplyCaptions();
            });
}

void LanguageSelect::ApplyCaptions() {
    OkButton->setText(LoadText(231));
}

bool LanguageSelect::prepare(bool atStartup) {
    if (atStartup) {
        const LanguageChoice stored = ReadLanguageChoice();
        AnnounceLanguage(stored.languageId, stored.languageName);
    }
    // The flag is read after the stored language is announced, so the box starts as stored.
    m_showOnStartup = ReadLanguageChoice().showDialog;
    FillLanguageList();
    return m_showOnStartup || !atStartup;
}

void LanguageSelect::finish() {
    SaveLanguageChoice(m_showOnStartup);
}

void LanguageSelect::FillLanguageList() {
    LanguageList->clear();
    for (int id : SupportedLanguageIds()) {
        auto* item = new QListWidgetItem(NativeLanguageName(id), LanguageList);
        // OK reads the language id back from UserRole; the item's text is the native name.
        item->setData(Qt::UserRole, id);
        if (id == CurrentLanguage()) LanguageList->setCurrentItem(item);
    }
    chkShowOnStartup->setChecked(m_showOnStartup);
}

void LanguageSelect::OkButton_Click() {
    QListWidgetItem* item = LanguageList->currentItem();
    // Without a selection OK does nothing and the dialog stays open.
    if (!item) return;
    // The check box is read only here, so closing the dialog any other way leaves the stored flag
    // unchanged when finish writes it.
    m_showOnStartup = chkShowOnStartup->isChecked();
    SetCurrentLanguage(item->data(Qt::UserRole).toInt(), item->text());
    // The language is made current under its native name but announced under its English name.
    AnnounceLanguage(CurrentLanguage(), EnglishLanguageName(CurrentLanguage()));
    accept();
    UnloadAllChildWindows();
}

void LanguageSelect::ShowDialog(bool atStartup, QWidget* parent) {
    LanguageSelect dialog(parent);
    // When prepare declines, finish is skipped and nothing is stored.
    if (!dialog.prepare(atStartup)) return;
    dialog.exec();
    dialog.finish();
}

}  // namespace tilm
