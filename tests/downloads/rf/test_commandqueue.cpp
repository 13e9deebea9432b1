#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "clock.h"
#include "commandqueue.h"
#include "fakeseriallink.h"
#include "frmprogressimport.h"
#include "rfprotocol.h"

using namespace tilm;

namespace {

// A wait that only records what the queue asks of it.
class FakeWait : public ReplyWait {
  public:
    bool IsWaiting() const override { return waiting; }
    void BeginWait() override {
        waiting = true;
        ++begun;
    }
    void ShowCommand(const QString& text) override { shown << text; }
    void StopWait() override { waiting = false; }
    void ResetTimeout() override { ++resets; }
    bool waiting = false;
    int begun = 0, resets = 0;
    QStringList shown;
};

class RecordingHandler : public RfReplyHandler {
  public:
    void UpdateFormTime(const QString& d) override { calls << QStringLiteral("TIME ") + d; }
    void UpdateFormVersion(const QString& m, const QString& s, const QString& id) override {
        calls << QStringLiteral("VER %1|%2|%3").arg(m, s, id);
    }
    void StartDownload(const QStringList& items) override {
        calls << QStringLiteral("LOAD? ") + items.join(QLatin1Char('|'));
    }
    void UpdateFormLoad(const QStringList& items, const QString&) override {
        calls << QStringLiteral("LOAD ") + items.join(QLatin1Char('|'));
    }
    void UpdateFormGroup(const QStringList& items) override {
        calls << QStringLiteral("GROUP ") + items.join(QLatin1Char('|'));
    }
    void ReplyCut() override { calls << QStringLiteral("CUT"); }
    QStringList calls;
};

class QueueTest : public ::testing::Test {
  protected:
    QueueTest() : protocol(&handler), queue(protocol, wait) {
        link.open(1);
        queue.setLink(&link);
    }
    QList<QByteArray> sent() const { return link.written; }

    RecordingHandler handler;
    RfProtocol protocol;
    FakeWait wait;
    tilmtest::FakeSerialLink link;
    CommandQueue queue;
};

TEST_F(QueueTest, SplitReplyMovesOnOnlyAtItsEnd) {
    QSignalSpy finished(&queue, &CommandQueue::batchFinished);
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.AddCommand(QStringLiteral("*Group?"), false, QStringLiteral("7"));
    queue.SendCommands();
    EXPECT_EQ(sent(), QList<QByteArray>{"*VER?#"});
    EXPECT_EQ(wait.shown.last(), QStringLiteral("VER?"));
    EXPECT_TRUE(wait.waiting);

    link.feed(QStringLiteral("@VER,RF Base 2"));
    link.feed(QStringLiteral(",SW 1.4,"));
    EXPECT_EQ(sent().size(), 1);
    EXPECT_TRUE(handler.calls.isEmpty());
    link.feed(QStringLiteral("77#\r\n"));
    EXPECT_EQ(sent(), (QList<QByteArray>{"*VER?#", "*Group?,7#"}));
    EXPECT_EQ(handler.calls, QStringList{QStringLiteral("VER 2|1.4|77")});
    EXPECT_EQ(finished.count(), 0);

    link.feed(QStringLiteral("@group,7,1021,0#"));
    EXPECT_EQ(handler.calls.last(), QStringLiteral("GROUP 7|1021|0"));
    EXPECT_FALSE(wait.waiting);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(queue.isBusy());
}

TEST_F(QueueTest, SeveralRepliesInOneChunkAdvanceByOne) {
    for (int g = 1; g <= 3; ++g)
        queue.AddCommand(QStringLiteral("*Group?"), false, QString::number(g));
    queue.SendCommands();
    link.feed(QStringLiteral("@GROUP,1,5#@GROUP,2,6#@TIME,2403"));
    EXPECT_EQ(handler.calls,
              (QStringList{QStringLiteral("GROUP 1|5"), QStringLiteral("GROUP 2|6")}));
    EXPECT_EQ(sent().size(), 2);
    // The chunk ended inside a reply: the wait stays up.
    EXPECT_TRUE(wait.waiting);
    EXPECT_EQ(wait.begun, 1);
    EXPECT_EQ(queue.replyBuffer(), QStringLiteral("@TIME,2403"));
}

TEST_F(QueueTest, RepliesWithoutAtOrUnknownKeysAreDropped) {
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    link.feed(QStringLiteral("junk#@NOPE,1#\r\nx@TIME,2403151030#"));
    // Noise and line ends before the "@" are skipped.
    EXPECT_EQ(handler.calls, QStringList{QStringLiteral("TIME 2403151030")});
    EXPECT_FALSE(queue.isBusy());
}

TEST_F(QueueTest, EchoesAndNoiseAroundRepliesAreNoReplies) {
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    link.feed(QStringLiteral("*VER?#"));  // the station's echo
    EXPECT_EQ(sent().size(), 1);
    EXPECT_TRUE(wait.waiting);
    link.feed(QStringLiteral("\r\n\x7f@VER,A,B,C#*VER?#"));  // the reply and a late echo
    EXPECT_EQ(sent().size(), 2);
    link.feed(QStringLiteral("*TIME?#\r\n~@TIME,2403151030#\r\n~"));  // noise behind the last
    EXPECT_EQ(handler.calls,
              (QStringList{QStringLiteral("VER A|B|C"), QStringLiteral("TIME 2403151030")}));
    EXPECT_FALSE(wait.waiting);
    EXPECT_FALSE(queue.isBusy());
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
}

// A record that lost its end on the line runs into the next reply: the text
// behind the last "@" alone would pass for a record. A stray "@" before a
// reply starts none.
TEST_F(QueueTest, ARecordCutShortAndRunIntoTheNextIsOneUnreadableReply) {
    const struct {
        const char* name;
        const char* segment;
        const char* call;
    } cases[] = {
        {"record cut into a record", "@LOAD,4101,2405020200,59DA5C28@LOAD,4101,2405020300,1#",
         "CUT"},
        {"record cut into a count", "@load,4101,24@LOAD?,5#", "CUT"},
        {"reply cut just after its key", "@LOAD@LOAD,4101,2405020300,1#", "CUT"},
        {"stray at and noise before a record", "~@\r\nLOADX@LOAD,4101,2405020300,1#",
         "LOAD 4101|2405020300|1"},
        {"time reply cut into a time reply", "@TIME,24@TIME,2403151030#", "TIME 2403151030"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        QByteArray buffer(c.segment);
        protocol.ParseReplies(buffer);
        EXPECT_EQ(handler.calls, QStringList{QLatin1String(c.call)});
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST_F(QueueTest, VersionReplyWithoutItsItemsConnectsNothing) {
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.SendCommands();
    link.feed(QStringLiteral("@VER#"));
    EXPECT_TRUE(handler.calls.isEmpty());
}

TEST_F(QueueTest, EmptyQueueParsesTheBufferWithoutWaiting) {
    link.feed(QStringLiteral("@TIME,2403151030"));
    QSignalSpy finished(&queue, &CommandQueue::batchFinished);
    link.feed(QStringLiteral("#"));
    EXPECT_EQ(handler.calls, QStringList{QStringLiteral("TIME 2403151030")});
    EXPECT_EQ(finished.count(), 0);  // no batch was running
    queue.SendCommands();
    EXPECT_EQ(wait.begun, 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(QueueTest, TimeoutAndCancelDropTheRest) {
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    QSignalSpy finished(&queue, &CommandQueue::batchFinished);
    queue.TimedOut();
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(queue.StopNow());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::NoReply);
    // The reply that comes after the timeout answers nothing (see below).
    link.feed(QStringLiteral("@VER,A,B,C#"));
    EXPECT_TRUE(handler.calls.isEmpty());
    EXPECT_EQ(sent().size(), 1);

    queue.AddCommand(QStringLiteral("*CLEAR"));
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    queue.Cancel();
    EXPECT_TRUE(queue.StopNow());
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
    // The reply to the command cancelled answers nothing either.
    link.feed(QStringLiteral("@CLEAR OK#"));
    EXPECT_TRUE(handler.calls.isEmpty());
    EXPECT_EQ(sent().size(), 2);

    // A timeout after the last reply came (stray bytes kept the wait up) is
    // no command left unanswered.
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    link.feed(QStringLiteral("@TIME,2403151030#~@"));
    EXPECT_TRUE(queue.isBusy());
    queue.TimedOut();
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
}

// The RF protocol with the queue's old habit: a late reply stays in the
// buffer and is parsed with the next (as the Ranch console's protocol keeps
// it).
class KeepsLateReplies : public RfProtocol {
  public:
    using RfProtocol::RfProtocol;
    bool DropsLateReplies() const override { return false; }
};

// A reply that comes after its command's timeout ran out is no answer: it is
// dropped unparsed, however it arrives, and a command set started before it
// came waits for it (its wait shown) and goes out only once it is dropped,
// or once the line stayed quiet for a reply timeout, so the late reply never
// passes for that set's answer. What follows the late reply is received as
// usual. Cancel ends the waiting set, not the debt.
TEST_F(QueueTest, AReplyAfterItsTimeoutIsDroppedAndNeverAnswersTheNextSet) {
    enum class Next { AfterIt, BeforeIt, BeforeItCancelled, BeforeItLineQuiet };
    const struct {
        const char* name;
        const char* before;  // what came of the reply before the timeout
        QStringList late;    // the rest of it, chunk by chunk, after
        Next next;           // when "*TIME?" is asked
        QStringList parsed;  // the replies parsed when the late chunks are in
    } cases[] = {
        {"whole, nothing asked since", "", {"@VER,A,B,C#"}, Next::AfterIt, {}},
        {"begun before the timeout", "\r\n@VER,A", {",B,", "C#\r\n"}, Next::AfterIt, {}},
        {"a byte at a time", "", {"@", "V", "E", "R", ",A,B,C", "#"}, Next::BeforeIt, {}},
        {"before the next set's request", "", {"@VER,A,B,C#"}, Next::BeforeIt, {}},
        {"a copy behind it, in the same chunk",
         "",
         {"@VER,A,B,C#@VER,A,B,C#"},
         Next::BeforeIt,
         {"VER A|B|C"}},
        {"the next set cancelled before it", "", {"@VER,A,B,C#"}, Next::BeforeItCancelled, {}},
        {"never, the line quiet", "", {}, Next::BeforeItLineQuiet, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        link.written.clear();
        QSignalSpy finished(&queue, &CommandQueue::batchFinished);
        queue.AddCommand(QStringLiteral("*VER?"));
        queue.AddCommand(QStringLiteral("*Group?"), false, QStringLiteral("1"));
        queue.SendCommands();
        link.feed(QLatin1String(c.before));
        queue.TimedOut();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::NoReply);
        EXPECT_FALSE(wait.waiting);

        if (c.next != Next::AfterIt) {
            queue.AddCommand(QStringLiteral("*TIME?"));
            queue.SendCommands();
            // It waits, its wait shown, its command not sent.
            EXPECT_TRUE(wait.waiting);
            EXPECT_TRUE(queue.isBusy());
            EXPECT_EQ(wait.shown.last(), QStringLiteral("TIME?"));
            EXPECT_EQ(sent(), QList<QByteArray>{"*VER?#"});
            if (c.next == Next::BeforeItCancelled) {
                queue.Cancel();
                EXPECT_EQ(finished.count(), 2);
                EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
            }
            if (c.next == Next::BeforeItLineQuiet) queue.TimedOut();  // the wait's timeout
        }
        const int resets = wait.resets;
        for (const QString& chunk : c.late) link.feed(chunk);
        EXPECT_EQ(handler.calls, c.parsed);
        // Each late chunk before its end restarts a waiting set's quiet time,
        // and the set's command, sent at its end, its reply timeout.
        if (c.next == Next::BeforeIt) {
            EXPECT_EQ(wait.resets, resets + c.late.size());
        }

        if (c.next == Next::AfterIt || c.next == Next::BeforeItCancelled) {
            EXPECT_EQ(sent(), QList<QByteArray>{"*VER?#"});
            queue.AddCommand(QStringLiteral("*TIME?"));
            queue.SendCommands();  // nothing owed: it goes out at once
        }
        EXPECT_EQ(sent(), (QList<QByteArray>{"*VER?#", "*TIME?#"}));
        EXPECT_TRUE(wait.waiting);
        EXPECT_EQ(finished.count(), c.next == Next::BeforeItCancelled ? 2 : 1);
        link.feed(QStringLiteral("@TIME,2403151030#"));
        EXPECT_EQ(handler.calls, c.parsed + QStringList{QStringLiteral("TIME 2403151030")});
        EXPECT_FALSE(queue.isBusy());
        EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
    }
}

// A request given up before its reply came (Cancel, also of a wait its
// caller holds; a new set started clean, as a Refresh or a dump starts it)
// owes its reply as one whose timeout ran out: the reply is dropped when it
// comes, and a set started before it waits for it, so the replies never
// shift by one.
TEST_F(QueueTest, ARequestGivenUpOwesItsReplyAsATimeoutDoes) {
    enum class GivenUp { Cancel, CancelHeld, NewSetStartedClean };
    const struct {
        const char* name;
        GivenUp how;
        bool nextBeforeIt;  // the next set starts before the late reply comes
    } cases[] = {
        {"Cancel, the next set after the reply", GivenUp::Cancel, false},
        {"Cancel, the next set before the reply", GivenUp::Cancel, true},
        {"Cancel of a held wait", GivenUp::CancelHeld, true},
        {"a new set started clean while it waits", GivenUp::NewSetStartedClean, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        link.written.clear();
        QSignalSpy finished(&queue, &CommandQueue::batchFinished);
        if (c.how == GivenUp::CancelHeld) queue.HoldWait(QStringLiteral("Reading 1 of 3"));
        queue.AddCommand(QStringLiteral("*VER?"));
        queue.AddCommand(QStringLiteral("*Group?"), false, QStringLiteral("1"));
        queue.SendCommands();
        link.feed(QStringLiteral("\r\n@VER,A"));  // its reply has begun
        auto nextSet = [&] {
            queue.AddCommand(QStringLiteral("*TIME?"));
            queue.SendCommands();
        };
        if (c.how == GivenUp::NewSetStartedClean) {
            queue.ClearCommandQueue();
            nextSet();
            EXPECT_EQ(finished.count(), 0);  // the same wait goes on
        } else {
            queue.Cancel();
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
            EXPECT_FALSE(wait.waiting);
            if (c.nextBeforeIt) nextSet();
        }
        if (c.nextBeforeIt) {
            // It waits, its wait shown, its command not sent.
            EXPECT_TRUE(wait.waiting);
            EXPECT_TRUE(queue.isBusy());
            EXPECT_EQ(wait.shown.last(), QStringLiteral("TIME?"));
        }
        EXPECT_EQ(sent(), QList<QByteArray>{"*VER?#"});
        link.feed(QStringLiteral(",B,C#\r\n"));
        EXPECT_TRUE(handler.calls.isEmpty());
        if (!c.nextBeforeIt) {
            EXPECT_EQ(sent(), QList<QByteArray>{"*VER?#"});
            nextSet();  // nothing owed: it goes out at once
        }
        EXPECT_EQ(sent(), (QList<QByteArray>{"*VER?#", "*TIME?#"}));
        EXPECT_TRUE(wait.waiting);
        link.feed(QStringLiteral("@TIME,2403151030#"));
        EXPECT_EQ(handler.calls, QStringList{QStringLiteral("TIME 2403151030")});
        EXPECT_FALSE(queue.isBusy());
        EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
    }
}

// A protocol that keeps late replies (the Ranch console's) parses them with
// the next reply, after a timeout as after a Cancel, and its next set goes
// out at once.
TEST(LateReplies, AProtocolThatKeepsThemParsesThem) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "Cancel" : "timeout");
        RecordingHandler handler;
        KeepsLateReplies protocol(&handler);
        FakeWait wait;
        tilmtest::FakeSerialLink link;
        link.open(1);
        CommandQueue queue(protocol, wait);
        queue.setLink(&link);
        queue.AddCommand(QStringLiteral("*VER?"));
        queue.SendCommands();
        if (cancelled)
            queue.Cancel();
        else
            queue.TimedOut();
        queue.AddCommand(QStringLiteral("*TIME?"));
        queue.SendCommands();
        EXPECT_EQ(link.written, (QList<QByteArray>{"*VER?#", "*TIME?#"}));
        link.feed(QStringLiteral("@VER,A,B,C#"));
        EXPECT_EQ(handler.calls, QStringList{QStringLiteral("VER A|B|C")});
    }
}

TEST(RfProtocolText, LinesAndArguments) {
    RfProtocol p;
    EXPECT_EQ(p.CommandLine({QStringLiteral("*LOAD?"), true, QString()}), QByteArray("*LOAD?#"));
    EXPECT_EQ(p.CommandLine({QStringLiteral("*EVENT"), false, QStringLiteral("0")}),
              QByteArray("*EVENT,0#"));
    EXPECT_EQ(RfGroupArgument(3, {}), QStringLiteral("3,0,0,0,0,0,0,0,0,"));
    EXPECT_EQ(RfGroupArgument(3, {1021, 1022}), QStringLiteral("3,1021,1022,0,0,0,0,0,0,"));
    QList<qint64> nine;
    for (int i = 1; i <= 9; ++i) nine << i;
    EXPECT_EQ(RfGroupArgument(15, nine), QStringLiteral("15,1,2,3,4,5,6,7,8,9,"));
    EXPECT_EQ(RfTimeArgument(QDateTime(QDate(2024, 3, 5), QTime(7, 9))),
              QStringLiteral("2403050709"));
    EXPECT_EQ(AfterLastBlank(QStringLiteral("Base")), QStringLiteral("Base"));
    EXPECT_EQ(RfClockText(QStringLiteral("2403151030")), QStringLiteral("2024/03/15 10:30"));
    for (const char* ended : {"@A#\r\n", "@A#~", "x#@A#*VER?#", "@A#\r\n*V"})
        EXPECT_TRUE(RfProtocol::EndsWithTerminator(ended)) << ended;
    for (const char* open : {"@A#@B", "*VER?#", "@A", "#\r\n", ""})
        EXPECT_FALSE(RfProtocol::EndsWithTerminator(open)) << open;
}

TEST(RfProtocolText, ClockRedBeyondTwoMinutes) {
    const QDateTime clock(QDate(2024, 3, 15), QTime(10, 30));
    struct Case {
        int offset;
        bool off;
    } cases[] = {{0, false}, {120, false}, {-120, false}, {121, true}, {-121, true}};
    for (const Case& c : cases)
        EXPECT_EQ(RfClockIsOff(QStringLiteral("2403151030"), clock.addSecs(c.offset)), c.off)
            << c.offset;
    EXPECT_TRUE(RfClockIsOff(QStringLiteral("2413451030"), clock));
}

// Takes a record as the answer to the held wait's command, as the dump does.
class TakingHandler : public RecordingHandler {
  public:
    void UpdateFormLoad(const QStringList& items, const QString& text) override {
        RecordingHandler::UpdateFormLoad(items, text);
        if (queue) queue->ReplyTaken();
    }
    CommandQueue* queue = nullptr;
};

// The real busy window before a queue on a fake link, its timeout short.
class BusyWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        busy.setQueue(&queue);
        busy.tmrTimeout->setInterval(30);
        link.open(1);
        queue.setLink(&link);
        handler.queue = &queue;
    }
    TakingHandler handler;
    RfProtocol protocol{&handler};
    frmProgressImport busy;
    CommandQueue queue{protocol, busy};
    tilmtest::FakeSerialLink link;
    QSignalSpy finished{&queue, &CommandQueue::batchFinished};
};

// The real busy window: its timeout ends the batch, whether or not it has
// the focus, and Cancel sets StopNow.
TEST_F(BusyWindow, TimeoutEndsTheBatchAndTextsCount) {
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.SendCommands();
    EXPECT_TRUE(busy.isVisible());
    EXPECT_EQ(busy.lblCommand->text(), QStringLiteral("VER?"));
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_FALSE(busy.isVisible());
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(link.written.size(), 1);

    queue.AddCommand(QStringLiteral("*VER?"));
    queue.SendCommands();
    busy.tmrTimeout->setInterval(60000);
    busy.ResetTimeout();
    QTest::mouseClick(busy.CancelProgress, Qt::LeftButton);
    EXPECT_TRUE(queue.StopNow());
    EXPECT_FALSE(busy.isVisible());
    EXPECT_EQ(finished.count(), 2);

    EXPECT_EQ(frmProgressImport::ProgressText(75), QStringLiteral("Please Wait...  00:01:15"));
}

// Counts the times a window is shown and hidden.
class ShowsAndHides : public QObject {
  public:
    explicit ShowsAndHides(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        if (event->type() == QEvent::Hide) ++hides;
        return false;
    }
    int shows = 0, hides = 0;
};

// The busy window stays up through a batch, each command timed and its
// elapsed time counted from when it went out, and goes with the reply that
// leaves nothing to send: a window taken down and put up again at once may
// lose its frame or its place.
TEST_F(BusyWindow, ItStaysUpThroughABatchAndGoesWithItsLastReply) {
    busy.tmrTimeout->setInterval(60000);
    ShowsAndHides seen(&busy);
    const QStringList replies{QStringLiteral("@VER,RF Base 2,SW 1.4,77#"),
                              QStringLiteral("@TIME,2403151030#"),
                              QStringLiteral("@GROUP,1,0,0,0,0,0,0,0,0#")};
    queue.AddCommand(QStringLiteral("*VER?"));
    queue.AddCommand(QStringLiteral("*TIME?"));
    queue.AddCommand(QStringLiteral("*Group?"), false, QStringLiteral("1"));
    queue.SendCommands();
    busy.ProgressTimer->setInterval(1);
    for (qsizetype i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(busy.isVisible());
        EXPECT_TRUE(busy.tmrTimeout->isActive());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return busy.ProgressTime->text() != frmProgressImport::ProgressText(0); }, 5000));
        // The reply in two pieces: the first ends nothing.
        link.feed(replies[i].left(5));
        EXPECT_TRUE(busy.isVisible());
        link.feed(replies[i].mid(5));
        EXPECT_EQ(link.written.size(), std::min<qsizetype>(i + 2, replies.size()));
        if (i + 1 < replies.size())
            EXPECT_EQ(busy.ProgressTime->text(), frmProgressImport::ProgressText(0));
    }
    busy.ProgressTimer->setInterval(1000);
    EXPECT_FALSE(busy.isVisible());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.hides, 1);
    EXPECT_EQ(handler.calls.size(), 3);
}

// A wait the caller holds between its commands (a quiet line before it asks
// again) stays up through replies and stray bytes and says its step; the
// timeout runs only while a command it sends awaits its reply, until the
// caller takes a reply as its answer. EndWait, the timeout of such a
// command, or Cancel end it.
TEST_F(BusyWindow, AHeldWaitStaysUpUntilItsCallerTheTimeoutOrCancelEndsIt) {
    busy.tmrTimeout->setInterval(60000);
    queue.HoldWait(QStringLiteral("step 1 of 2"));
    EXPECT_TRUE(busy.isVisible());
    EXPECT_TRUE(busy.lblStep->isVisibleTo(&busy));
    EXPECT_EQ(busy.lblStep->text(), QStringLiteral("step 1 of 2"));
    EXPECT_FALSE(busy.tmrTimeout->isActive());
    EXPECT_TRUE(queue.isBusy());
    queue.AddCommand(QStringLiteral("*EVENT"), false, QStringLiteral("3"));
    queue.SendCommands();
    EXPECT_TRUE(busy.tmrTimeout->isActive());
    // A reply the caller does not take answers nothing: the timeout runs on.
    link.feed(QStringLiteral("@TIME,2401010000#"));
    EXPECT_EQ(handler.calls.size(), 1);
    EXPECT_TRUE(busy.tmrTimeout->isActive());
    link.feed(QStringLiteral("@LOAD,7,2401010000,1,2,3#"));
    link.feed(QStringLiteral("*EVENT,3#"));
    EXPECT_EQ(handler.calls.size(), 2);
    EXPECT_TRUE(busy.isVisible());
    EXPECT_FALSE(busy.tmrTimeout->isActive());
    queue.HoldWait(QStringLiteral("step 2 of 2"));
    EXPECT_EQ(busy.lblStep->text(), QStringLiteral("step 2 of 2"));
    // Each command sent while held has its own elapsed time, from zero, as
    // when the window is shown for it.
    busy.ProgressTimer->setInterval(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return busy.ProgressTime->text() != frmProgressImport::ProgressText(0); }, 5000));
    queue.AddCommand(QStringLiteral("*EVENT"), false, QStringLiteral("5"));
    queue.SendCommands();
    EXPECT_EQ(busy.ProgressTime->text(), frmProgressImport::ProgressText(0));
    EXPECT_TRUE(busy.tmrTimeout->isActive());
    busy.ProgressTimer->setInterval(1000);
    link.feed(QStringLiteral("@LOAD,7,2401010001,1,2,3#"));
    EXPECT_EQ(handler.calls.size(), 3);
    EXPECT_TRUE(busy.isVisible());
    EXPECT_EQ(finished.count(), 0);
    queue.EndWait();
    EXPECT_FALSE(busy.isVisible());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(busy.lblStep->isVisibleTo(&busy));

    // A command sent while held goes unanswered, or has only a reply its
    // caller does not take: the timeout ends the batch.
    busy.tmrTimeout->setInterval(30);
    for (const char* reply : {"", "@GROUP,1,0#"}) {
        SCOPED_TRACE(reply);
        queue.HoldWait(QStringLiteral("step 1 of 1"));
        queue.AddCommand(QStringLiteral("*EVENT"), false, QStringLiteral("4"));
        queue.SendCommands();
        link.feed(QLatin1String(reply));
        const int before = finished.count();
        ASSERT_TRUE(finished.wait(2000));
        EXPECT_EQ(finished.count(), before + 1);
        EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::NoReply);
        EXPECT_FALSE(busy.isVisible());
        EXPECT_FALSE(queue.isHolding());
    }

    queue.HoldWait(QStringLiteral("step 1 of 1"));
    QTest::mouseClick(busy.CancelProgress, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 4);
    EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
    EXPECT_FALSE(busy.isVisible());
}

// A set held back for a late reply waits in the busy window, also a wait
// its caller holds (a dump's first request after a dump cut short): the
// window stays up until the late reply is dropped or the line stayed quiet
// for one reply timeout on the steady clock (a late chunk starts the quiet
// time again), and the set goes out in the same window. Cancel ends it.
TEST_F(BusyWindow, ASetHeldForALateReplyWaitsInTheBusyWindow) {
    enum class Then { LateReply, QuietLine, Cancel };
    const struct {
        const char* name;
        Then then;
    } cases[] = {{"the late reply comes", Then::LateReply},
                 {"the line stays quiet", Then::QuietLine},
                 {"Cancel", Then::Cancel}};
    // The steady clock moves only when the test moves it.
    struct StandingClock {
        StandingClock() { SetSteadyForTesting(0); }
        ~StandingClock() { SetSteadyForTesting(std::nullopt); }
    } standing;
    constexpr int kTimeoutMs = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        link.written.clear();
        queue.HoldWait(QStringLiteral("Reading 5 of 9"));
        queue.AddCommand(QStringLiteral("*EVENT"), false, QStringLiteral("4"));
        queue.SendCommands();
        AdvanceSteadyForTesting(kTimeoutMs);
        ASSERT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::NoReply);
        ASSERT_FALSE(busy.isVisible());

        const int before = finished.count();
        ShowsAndHides seen(&busy);
        queue.HoldWait(QStringLiteral("Reading 1 of 9"));
        queue.AddCommand(QStringLiteral("*LOAD?"));
        queue.SendCommands();
        EXPECT_TRUE(busy.isVisible());
        EXPECT_TRUE(busy.CancelProgress->isEnabled());
        EXPECT_TRUE(busy.tmrTimeout->isActive());
        EXPECT_EQ(link.written, QList<QByteArray>{"*EVENT,4#"});
        AdvanceSteadyForTesting(kTimeoutMs - 1);
        link.feed(QStringLiteral("@LOAD,7,2401010000,"));
        AdvanceSteadyForTesting(kTimeoutMs - 1);
        EXPECT_EQ(link.written, QList<QByteArray>{"*EVENT,4#"});
        switch (c.then) {
            case Then::LateReply:
                link.feed(QStringLiteral("1,2,3#"));
                break;
            case Then::QuietLine:
                AdvanceSteadyForTesting(1);
                break;
            case Then::Cancel:
                QTest::mouseClick(busy.CancelProgress, Qt::LeftButton);
                link.feed(QStringLiteral("1,2,3#"));
                EXPECT_EQ(finished.count(), before + 1);
                EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
                EXPECT_FALSE(busy.isVisible());
                EXPECT_EQ(link.written, QList<QByteArray>{"*EVENT,4#"});
                EXPECT_TRUE(handler.calls.isEmpty());
                continue;
        }
        // The set went out in the window that waited for it.
        EXPECT_EQ(link.written, (QList<QByteArray>{"*EVENT,4#", "*LOAD?#"}));
        EXPECT_TRUE(handler.calls.isEmpty());
        EXPECT_TRUE(busy.isVisible());
        EXPECT_EQ(seen.hides, 0);
        EXPECT_EQ(busy.lblCommand->text(), QStringLiteral("LOAD?"));
        EXPECT_TRUE(busy.tmrTimeout->isActive());
        EXPECT_EQ(finished.count(), before);
        link.feed(QStringLiteral("@LOAD?,9#"));
        EXPECT_EQ(handler.calls, QStringList{QStringLiteral("LOAD? 9")});
        queue.EndWait();
        EXPECT_FALSE(busy.isVisible());
        EXPECT_EQ(finished.count(), before + 1);
        EXPECT_EQ(queue.lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
    }
}

}  // namespace
