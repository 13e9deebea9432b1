/*
 * Builds the status window of one automatic download utility: a repeat check box above a message
 * list and an error list. Form_Load reads the per-user repeat setting and either closes the window
 * at once, or clears the lists, starts the utility detached and queues the set-up texts on a
 * UtilityLink. The link delivers those texts once the utility's endpoint answers. Texts the
 * utility sends back reach ReceiveUtilityMessage, which finds the open window by the record's tag
 * and lets UpdateStatus place them. Unchecking the box saves the setting, sets a shared flag and
 * closes the window, and Form_Unload sends "Stop:1" over the link.
 */
#include "frmdownloadautostatus.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>

#include "formregistry.h"
#include "mainmenu.h"
#include "mlstrings.h"
#include "moddb.h"
#include "twips.h"
#include "usersettings.h"
#include "utilitylink.h"

namespace tilm {

AutoStatusWindow::AutoStatusWindow(const AutoUtility& utility, QWidget* parent)
    : ChildWindow(parent), m_utility(utility) {
    // The object name depends only on whether the tag is the RF record's tag; any other record
    // gets the second name.
    setObjectName(utility.tag == QLatin1String("RivaRFAuto")
                      ? QStringLiteral("frmDownloadRivaRFAuto")
                      : QStringLiteral("frmDownloadRanchSystemAuto"));
    // Captions are reapplied on every language change. ApplyCaptions also recomputes the minimum
    // size so the translated texts fit.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });

    chkBaseRepeat = new QCheckBox(this);
    chkBaseRepeat->setObjectName(QStringLiteral("chkBaseRepeat"));
    chkBaseRepeat->setLayoutDirection(Qt::RightToLeft);  // text left of the box
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lstMessage = new QListWidget(this);
    lstMessage->setObjectName(QStringLiteral("lstMessage"));
    Label1->setBuddy(lstMessage);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    lstError = new QListWidget(this);
    lstError->setObjectName(QStringLiteral("lstError"));
    Label2->setBuddy(lstError);
    // A long text (a translated message, a program's path) wraps within the
    // list's width instead of running off its edge.
    for (QListWidget* list : {lstMessage, lstError}) {
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setResizeMode(QListView::Adjust);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    grid->addWidget(chkBaseRepeat, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label1, 1, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(lstMessage, 1, 1);
    grid->addWidget(Label2, 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(lstError, 2, 1);
    grid->setColumnStretch(1, 1);
    // Each list keeps room for about three text rows. The minimum widths come from a twip measure
    // converted for this widget.
    const int rowHeight = lstMessage->fontMetrics().height();
    lstMessage->setMinimumHeight(rowHeight * 3 + 8);
    lstError->setMinimumHeight(rowHeight * 3 + 8);
    lstMessage->setMinimumWidth(Twips(2535, this));
    lstError->setMinimumWidth(Twips(2535, this));

    // The link is a Qt child of the window, so it is destroyed with the window, and its destructor
    // aborts the socket.
    m_link = new UtilityLink(utility.kind, utility.windowTitle, this);
    // Texts of every kind go to the free function, which routes each one by kind to whichever
    // matching window is open.
    connect(m_link, &UtilityLink::received, this, &ReceiveUtilityMessage);
    // Link failures go straight into the error list, which scrolls to show the newest line.
    connect(m_link, &UtilityLink::failed, this, [this](const QString& why) {
        lstError->addItem(why);
        lstError->setCurrentRow(lstError->count() - 1);
    });
    connect(chkBaseRepeat, &QCheckBox::clicked, this, &AutoStatusWindow::chkBaseRepeat_Click);
    ApplyCaptions();
}

AutoStatusWindow::~AutoStatusWindow() = default;

void AutoStatusWindow::ApplyCaptions() {
    // The title depends on the kind: the RF kind uses a translated text, and every other kind uses
    // a fixed English title.
    setWindowTitle(m_utility.kind == kRivaRFKind ? LoadText(305)
                                                 : QStringLiteral("Ranch Systems - Auto Update"));
    chkBaseRepeat->setText(LoadText(274));
    chkBaseRepeat->setToolTip(LoadText(275));
    Label1->setText(LoadText(307));
    Label2->setText(LoadText(306));
    setMinimumSize(minimumSizeHint());
}

void AutoStatusWindow::placeAtBottomLeft() {
    // Without an MDI area there is nothing to place the window against.
    QMdiArea* area = FormRegistryArea();
    if (!area) return;
    QWidget* frame = this;
    if (QMdiSubWindow* sub = SubWindowOf(this)) {
        // A fixed tool window: no minimise or maximise button.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
        sub->adjustSize();
        frame = sub;
    }
    // Moves the frame to the left edge with its bottom on the viewport's bottom. std::max keeps it
    // at the top when it is taller than the viewport: a 300-pixel frame in a 200-pixel viewport
    // lands at y 0.
    frame->move(0, std::max(0, area->viewport()->height() - frame->height()));
}

void AutoStatusWindow::Form_Load() {
    ApplyCaptions();
    // Each dimension takes the larger of the fixed twip size and what the layout needs, so longer
    // translated captions are not clipped.
    resize(std::max(Twips(3540, this), minimumSizeHint().width()),
           std::max(Twips(1230, this, true), minimumSizeHint().height()));
    // Placed once the registry has framed the window in the MDI area.
    QTimer::singleShot(0, this, &AutoStatusWindow::placeAtBottomLeft);

    // Only a stored value of exactly 1 counts as checked. A missing setting defaults to "0", which
    // means off.
    chkBaseRepeat->setChecked(
        SettingToInt(GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                                m_utility.repeatSetting, QStringLiteral("0"))) == 1);
    // With repeating off, the window closes without starting the utility or touching the link.
    if (!chkBaseRepeat->isChecked()) {
        closeWindow();
        return;
    }
    lstMessage->clear();
    lstError->clear();
    lstMessage->addItem(m_utility.firstLine);
    // The utility is started before the set-up texts are queued. send() keeps retrying the
    // connection until the endpoint appears, so the texts wait out the utility's start-up.
    startUtility();
    // The caption sent is the main window's title when an MDI area exists, otherwise the program
    // title.
    const QWidget* main = FormRegistryArea() ? FormRegistryArea()->window() : nullptr;
    for (const QString& text :
         AutoUtilitySetupTexts(main ? main->windowTitle() : ProgramTitle(), ActiveDatabasePath()))
        m_link->send(text);
}

void AutoStatusWindow::startUtility() {
    const QString program = AutoUtilityProgram(m_utility);
    // startDetached leaves the utility running on its own after this local QProcess is gone. The
    // utility's folder becomes its working directory.
    QProcess process;
    process.setProgram(program);
    process.setArguments({AutoUtilityArgument()});
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    // A failed start is listed with the program's path; the set-up texts are still queued
    // afterwards.
    if (!process.startDetached()) {
        lstError->addItem(LoadText(1604).arg(program));
        lstError->setCurrentRow(lstError->count() - 1);
    }
}

// sendFinal waits briefly for a connection; if the utility cannot be reached, "Stop:1" is dropped.
void AutoStatusWindow::Form_Unload() { m_link->sendFinal(QStringLiteral("Stop:1")); }

void AutoStatusWindow::closeWindow() {
    // m_closing lets only one deferred close be scheduled, even when Form_Load and an unchecked
    // box both ask for one.
    if (m_closing) return;
    m_closing = true;
    // Closed from the event loop: the window may still be opening.
    QTimer::singleShot(0, this, [this] {
        if (QMdiSubWindow* sub = SubWindowOf(this))
            sub->close();
        else
            close();
    });
}

void AutoStatusWindow::chkBaseRepeat_Click() {
    const bool on = chkBaseRepeat->isChecked();
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), m_utility.repeatSetting,
                on ? QStringLiteral("1") : QStringLiteral("0"));
    // Only kRanchKind sets BaseRepeatRanchFlag; every other kind sets BaseRepeatFlag.
    if (m_utility.kind == kRanchKind)
        BaseRepeatRanchFlag = on ? 1 : 0;
    else
        BaseRepeatFlag = on ? 1 : 0;
    if (!on) closeWindow();
}

// A text lands in both lists (a timestamp), in one of them, or in neither. Each list that receives
// it scrolls to its new last row.
void AutoStatusWindow::UpdateStatus(const QString& strMess) {
    const StatusLines lines = ClassifyUtilityText(strMess);
    for (auto [show, list] : {std::pair{lines.toMessages, lstMessage}, {lines.toErrors, lstError}}) {
        if (!show) continue;
        list->addItem(lines.text);
        list->setCurrentRow(list->count() - 1);
    }
}

void ReceiveUtilityMessage(quint32 kind, const QString& text) {
    const AutoUtility* utility = AutoUtilityOfKind(kind);
    if (!utility) return;
    // qobject_cast gives null when no window with this tag is open, and the text is then dropped.
    if (auto* w = qobject_cast<AutoStatusWindow*>(FindChildWindow(utility->tag)))
        w->UpdateStatus(text);
}

}  // namespace tilm
