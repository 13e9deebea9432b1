#include "frmprogressimport.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "mlstrings.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {
constexpr int kWidthTwips = 4125;
constexpr int kBallStartTwips = 1440;

// The step with each number as wide as its widest number ("1 of 200" as
// "000 of 000"): the room a step needs whichever number it has come to.
QString widestStep(const QString& text) {
    qsizetype widest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isDigit() ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    QString wide;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit()) {
            wide += text[i];
            continue;
        }
        wide += QString(widest, QLatin1Char('0'));
        while (i + 1 < text.size() && text[i + 1].isDigit()) ++i;
    }
    return wide;
}

// The frame the window system draws around a window (none known before it
// has been shown).
QMargins frameMarginsOf(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QPixmap ballPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, size - 2, size - 2);
    return pm;
}
}  // namespace

frmProgressImport::frmProgressImport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmProgressImport"));
    setWindowTitle(ProgramTitle());
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QColor darkBlue(0, 0, 128);
    auto blueLabel = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, darkBlue);
        l->setPalette(lp);
        return l;
    };
    ProgressTime = blueLabel("ProgressTime");
    lblCommand = blueLabel("lblCommand");
    lblStep = blueLabel("lblStep");
    lblStep->setTextFormat(Qt::PlainText);
    lblStep->hide();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ballPicture(Twips(480, this)));
    CancelProgress = new QPushButton(this);
    CancelProgress->setObjectName(QStringLiteral("CancelProgress"));
    connect(CancelProgress, &QPushButton::clicked, this, &frmProgressImport::CancelProgress_Click);

    // The ball runs in its own strip under the texts.
    auto* track = new QWidget(this);
    track->setMinimumHeight(Twips(300, this, true));
    picBall = new QLabel(track);
    picBall->setObjectName(QStringLiteral("picBall"));
    picBall->setToolTip(QStringLiteral("Toggles Port"));
    picBall->setPixmap(ballPicture(Twips(240, this)));
    picBall->resize(Twips(240, this), Twips(240, this, true));

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblStep);
    texts->addWidget(ProgressTime);
    texts->addWidget(lblCommand);
    texts->addWidget(track);
    auto* row = new QHBoxLayout(this);
    row->addWidget(Image1, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(CancelProgress, 0, Qt::AlignVCenter);

    ProgressTimer = new QTimer(this);
    ProgressTimer->setInterval(1000);
    BallTimer = new QTimer(this);
    BallTimer->setInterval(20);
    // 4000 ms to the millisecond, on the steady clock: a timer may wake
    // early (one left coarse by up to 5%), and must not cut short a station
    // that answers within its time.
    tmrTimeout = new SteadyTimeout(kReplyTimeoutMs, this);
    connect(ProgressTimer, &QTimer::timeout, this, &frmProgressImport::ProgressTimer_Timer);
    connect(BallTimer, &QTimer::timeout, this, &frmProgressImport::BallTimer_Timer);
    connect(tmrTimeout, &SteadyTimeout::timeout, this, &frmProgressImport::tmrTimeout_Timer);
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });

    ApplyCaptions();
    setMinimumWidth(Twips(kWidthTwips, this));
    adjustSize();
    // It follows the window it waits for.
    if (parent) parent->window()->installEventFilter(this);
}

QString frmProgressImport::ProgressText(int seconds) {
    const QTime t = QTime(0, 0).addSecs(seconds);
    return QStringLiteral("Please Wait...  ") + t.toString(QStringLiteral("hh:mm:ss"));
}

void frmProgressImport::ApplyCaptions() {
    CancelProgress->setText(LoadText(33));
    ProgressTime->setText(isVisible() ? ProgressText(m_elapsed) : LoadText(297));
    // Room for the running time as well as the caption, whichever is longer.
    const QFontMetrics fm(ProgressTime->font());
    ProgressTime->setMinimumWidth(
        std::max(fm.horizontalAdvance(ProgressText(0)), fm.horizontalAdvance(LoadText(297))) +
        2 * ProgressTime->margin() + 4);
}

void frmProgressImport::Form_Activate() {
    if (m_queue) m_queue->setStopNow(false);
    m_elapsed = 0;
    ProgressTime->setText(ProgressText(0));
    m_direction = 1;
    m_ballLeft = kBallStartTwips;
    ProgressTimer->start();
    BallTimer->start();
    tmrTimeout->start();
}

void frmProgressImport::BeginWait() {
    // Its size and place are final before it shows.
    layout()->activate();
    adjustSize();
    centreOnOwner();
    show();
    Form_Activate();
}

void frmProgressImport::centreOnOwner() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : available;
    if (area.isEmpty()) return;
    // Its own frame once the window system has drawn it; before that, the
    // frame its owner has, as the same window system draws both.
    m_placedWith = frameMarginsOf(this);
    QMargins margins = m_placedWith;
    if (margins.isNull() && owner) margins = frameMarginsOf(owner);
    const QSize frame = size().grownBy(margins);
    QPoint at = area.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2);
    if (!available.isEmpty()) {
        at.setX(std::clamp(at.x(), available.left(),
                           std::max(available.left(), available.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - frame.height())));
    }
    // Placed by its inside, which the window system takes as it stands
    // whether or not it knows the frame yet.
    const QRect inside(at + QPoint(margins.left(), margins.top()), size());
    if (geometry() != inside) setGeometry(inside);
}

void frmProgressImport::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) centreOnOwner();
}

bool frmProgressImport::event(QEvent* event) {
    const bool done = QDialog::event(event);
    // The window system frames it after it shows (its frame then shows as
    // it is painted or activated): centred again with its own frame.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Paint || type == QEvent::WindowActivate) &&
        isVisible() && frameMarginsOf(this) != m_placedWith)
        centreOnOwner();
    return done;
}

bool frmProgressImport::eventFilter(QObject* watched, QEvent* event) {
    if (isVisible() && parentWidget() && watched == parentWidget()->window() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        centreOnOwner();
    return QDialog::eventFilter(watched, event);
}

void frmProgressImport::ShowCommand(const QString& text) {
    lblCommand->setText(text);
}

void frmProgressImport::ShowStep(const QString& text) {
    if (text == lblStep->text() && lblStep->isHidden() == text.isEmpty()) return;
    lblStep->setText(text);
    lblStep->setVisible(!text.isEmpty());
    // One line, whole from the moment it shows, in every language; its
    // numbers may grow to their widest without the window changing size.
    const QFontMetrics fm(lblStep->font());
    lblStep->setMinimumWidth(
        text.isEmpty() ? 0 : fm.horizontalAdvance(widestStep(text)) + 2 * lblStep->margin() + 4);
    // The nested layouts learn the new text now, not at their next layout
    // pass, so the size asked for is the step's.
    layout()->activate();
    adjustSize();
}

void frmProgressImport::RestartElapsed() {
    m_elapsed = 0;
    ProgressTime->setText(ProgressText(0));
    if (ProgressTimer->isActive()) ProgressTimer->start();
}

void frmProgressImport::ResetTimeout() {
    tmrTimeout->stop();
    tmrTimeout->start();
}

void frmProgressImport::stopTimers() {
    BallTimer->stop();
    ProgressTimer->stop();
    tmrTimeout->stop();
}

void frmProgressImport::StopMe() {
    stopTimers();
    if (isVisible()) hide();
}

void frmProgressImport::ProgressTimer_Timer() {
    ++m_elapsed;
    ProgressTime->setText(ProgressText(m_elapsed));
}

void frmProgressImport::BallTimer_Timer() {
    // Moves 30 twips a tick between 850 twips and the right edge less 350.
    const int widthTwips = ToTwips(width(), this);
    if (m_direction == 1) {
        m_ballLeft += 30;
        if (m_ballLeft >= widthTwips - 350) m_direction = 2;
    } else {
        m_ballLeft -= 30;
        if (m_ballLeft <= 850) m_direction = 1;
    }
    QWidget* track = picBall->parentWidget();
    const int x = Twips(m_ballLeft, this) - track->x();
    picBall->move(std::clamp(x, 0, std::max(0, track->width() - picBall->width())), 0);
}

void frmProgressImport::tmrTimeout_Timer() {
    // No complete reply in time: the queue drops the rest of the batch and
    // takes the window down. A set that only waited for a quiet line goes
    // out then, and the window stays up for it.
    if (m_queue)
        m_queue->TimedOut();
    else
        StopMe();
}

void frmProgressImport::CancelProgress_Click() {
    stopTimers();
    if (isVisible()) hide();
    if (m_queue) m_queue->Cancel();
}

void frmProgressImport::reject() {
    CancelProgress_Click();
}

}  // namespace tilm
