#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "commandqueue.h"
#include "eventrecord.h"
#include "fakeseriallink.h"
#include "mlstrings.h"
#include "rfdownload.h"
#include "rfprotocol.h"

using namespace tilm;

namespace {

// The download fed "LOAD" replies directly, as the protocol hands them on.
class RfDownloadTest : public ::testing::Test {
  protected:
    RfDownloadTest() : queue(protocol, wait) {
        link.open(1);
        queue.setLink(&link);
    }
    // Reading i of a profile, a minute after reading i - 1.
    static QByteArray record(qint64 profile, int i) {
        const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60 * i);
        return QByteArray::number(profile) + ',' +
               t.toString(QStringLiteral("yyMMddHHmm")).toLatin1() +
               ",7FFF0CCD4000800012340000,00FF7D640196,0010000523";
    }
    // Reading i of a profile with other values: a corrected record.
    static QByteArray corrected(qint64 profile, int i) {
        return record(profile, i).replace(",7FFF0CCD", ",7FF00CCD");
    }
    void startDump(RfEventDownload& download, int count) {
        download.RequestEventCount();
        download.StartDownload({QString::number(count)});
    }
    static void feed(RfEventDownload& download, const QByteArray& r) {
        // A reply split as the protocol splits it, line ends included.
        download.UpdateFormLoad(SplitNonEmpty(QString::fromLatin1(r + "\r\n")));
    }
    // The next request goes out (the pacing timer's tick); false when the
    // dump ended instead.
    bool nextRequest(RfEventDownload& download) {
        download.tmrSubmit->setInterval(0);
        download.tmrQuiet->setInterval(0);
        if (!download.isRunning()) return false;
        QSignalSpy sent(&queue, &CommandQueue::commandSent);
        QEventLoop tick;
        QObject::connect(&queue, &CommandQueue::commandSent, &tick, &QEventLoop::quit);
        QObject::connect(&download, &RfEventDownload::finished, &tick, &QEventLoop::quit);
        QTimer::singleShot(10000, &tick, [&tick] { tick.exit(1); });
        EXPECT_EQ(tick.exec(), 0) << "the dump stalled";
        return !sent.isEmpty();
    }
    // A dump paced as the station answers: the count reply, then each
    // request answered with what the station sends for it, as soon as it
    // goes out (a request beyond the replies is answered with the station's
    // empty record). What the station sends for one request is one record,
    // or several replies joined by "|", a count reply written "?<count>", a
    // record cut short and run into the next written "!".
    // Returns when the dump has ended.
    void runDump(RfEventDownload& download, const QString& count,
                 const QList<QByteArray>& replies) {
        download.RequestEventCount();
        download.StartDownload({count});
        qsizetype answered = 0;
        while (download.isRunning()) {
            if (!nextRequest(download)) break;
            for (const QByteArray& reply : replies.value(answered++, "0,0").split('|')) {
                if (reply.startsWith('?'))
                    download.StartDownload({QString::fromLatin1(reply.mid(1))});
                else if (reply == "!")
                    download.ReplyCut();
                else
                    feed(download, reply);
            }
        }
    }
    QByteArray file(qint64 profile) const {
        QFile f(dir.path() + QStringLiteral("/data/%1.csv").arg(profile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    QTemporaryDir dir;
    RfProtocol protocol;
    tilmtest::PlainWait wait;
    tilmtest::FakeSerialLink link;
    CommandQueue queue;
};

TEST_F(RfDownloadTest, FilesHoldEveryEventReceivedHoweverTheDumpEnds) {
    // Enough lines for several pieces per profile; the dump ends by the
    // station's empty reply, by Cancel, or by the window going away.
    enum class End { Complete, Cancel, Destroyed };
    for (End end : {End::Complete, End::Cancel, End::Destroyed}) {
        QFile::remove(dir.path() + QStringLiteral("/data/7.csv"));
        QFile::remove(dir.path() + QStringLiteral("/data/8.csv"));
        QMap<qint64, QByteArray> expected;
        const int n = end == End::Complete ? 1800 : 900;
        {
            RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
            QObject::connect(&queue, &CommandQueue::batchFinished, &download,
                             &RfEventDownload::BatchFinished);
            QSignalSpy finished(&download, &RfEventDownload::finished);
            startDump(download, 1800);
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(nextRequest(download));
                const qint64 profile = i % 4 == 3 ? 8 : 7;
                feed(download, record(profile, i));
                expected[profile] +=
                    DecodeEventRecord(SplitEventRecord(record(profile, i))) + "\r\n";
            }
            if (end == End::Complete) {
                ASSERT_FALSE(nextRequest(download));  // every index asked for: the dump ends
            }
            if (end == End::Cancel) {
                // Cancel while the next request waits for its reply; that
                // reply comes later, and answers nothing.
                ASSERT_TRUE(nextRequest(download));
                queue.Cancel();
                link.feed(QStringLiteral("@LOAD,0,0#"));
            }
            if (end != End::Destroyed) {
                ASSERT_EQ(finished.size(), 1);
                EXPECT_EQ(finished.at(0).at(0).toBool(), end == End::Complete);
            }
            EXPECT_EQ(download.receivedCount(), n);
        }
        EXPECT_EQ(file(7), expected[7]) << int(end);
        EXPECT_EQ(file(8), expected[8]) << int(end);
    }
}

TEST_F(RfDownloadTest, FileThatCannotBeWrittenStopsTheDumpAtItsFirstEvent) {
    QFile blocker(dir.path() + QStringLiteral("/data"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
    QSignalSpy finished(&download, &RfEventDownload::finished);
    startDump(download, 10);
    ASSERT_TRUE(nextRequest(download));
    feed(download, record(7, 0));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(download.receivedCount(), 1);
    EXPECT_FALSE(download.isRunning());
}

// The station may be told to forget its events only when every one of them
// arrived readable: each index below the count answered with a record that
// can be stored, or a count of 0. A count is taken only as the answer to
// its request; a reply that nobody asked for answers nothing, and the
// station's replies are then out of step with the requests.
TEST_F(RfDownloadTest, DumpIsCompleteOnlyWhenEveryEventArrivedReadable) {
    const QByteArray r0 = record(7, 0), r1 = record(7, 1), r2 = record(7, 2), r3 = record(7, 3),
                     r4 = record(7, 4);
    const QByteArray values = ",7FFF0CCD4000800012340000,00FF7D640196,0010000523";
    const QByteArray nul = QByteArray(1, '\0');
    struct Case {
        const char* name;
        QString count;
        QList<QByteArray> replies;
        bool complete;
        qint64 stored, skipped;
    } cases[] = {
        {"every event readable", "3", {r0, r1, r2}, true, 3, 0},
        {"a count of 0", "0", {}, true, 0, 0},
        {"a count with a fraction", "3.5", {r0, r1, r2}, false, 0, 0},
        {"a negative count", "-3", {}, false, 0, 0},
        {"a count that is no number", "x3", {}, false, 0, 0},
        {"a time that reads 0 before the count is reached",
         "3",
         {r0, "7,0000000000" + values},
         false,
         1,
         0},
        {"a record cut short after its profile id", "3", {r0, "7"}, false, 1, 0},
        {"profile id 0", "3", {r0, "0,2401010000" + values, r2}, false, 2, 1},
        {"profile id 00", "2", {"00,2401010000" + values, r1}, false, 1, 1},
        {"profile id of 20 digits",
         "2",
         {"99999999999999999999,2401010000" + values, r1},
         false,
         1,
         1},
        {"profile id of 10 digits", "2", {"1000000007,2401010000" + values, r1}, false, 1, 1},
        {"hex fields of NUL bytes",
         "2",
         {"7,2401010000," + nul.repeated(24) + ',' + nul.repeated(12) + ',' + nul.repeated(10), r1},
         false,
         1,
         1},
        {"a moisture word with a letter that is no hex digit",
         "2",
         {"7,2401010000,7FFF0CCD40008000123G0000,00FF7D640196,0010000523", r1},
         false,
         1,
         1},
        {"a time of eight digits", "2", {"7,24010100" + values, r1}, false, 1, 1},
        {"a record without its value fields", "2", {"7,2401010000", r1}, false, 1, 1},
        {"empty value fields", "2", {"7,2401010000,,,", r1}, false, 1, 1},
        {"value fields cut short", "2", {"7,2401010000,7FFF,00,0010", r1}, true, 2, 0},
        {"an event request answered with a count of 0", "5", {r0, "?0", r2, r3, r4}, false, 4, 0},
        {"a smaller count during the dump", "5", {r0, r1, r2 + "|?2", r3, r4}, false, 5, 0},
        {"the same count again during the dump", "3", {r0, "?3|" + r1, r2}, false, 2, 0},
        {"a reply that arrives twice, then the end mark before the count",
         "5",
         {r0, r1 + '|' + r1, r2, r3, "0,0"},
         false,
         4,
         0},
        {"every event answered, one reply twice", "3", {r0 + '|' + r0, r1, r2}, false, 3, 0},
        // Replies carry no index: a record the dump has already answers
        // nothing, whichever request it came for.
        {"a reply sent twice late: the next request takes it, its own reply comes unasked",
         "4",
         {r0, r1, r1 + '|' + r2, r3},
         false,
         3,
         0},
        {"the first reply again in place of the second", "3", {r0, r0, r2}, false, 2, 0},
        {"a request answered with the next event, whose own request then has it again",
         "4",
         {r0, r2, r2, r3},
         false,
         3,
         0},
        {"the same reading of two profiles is two readings", "2", {r0, record(8, 0)}, true, 2, 0},
        {"a corrected record (same profile and time, other values) is a reading of its own",
         "3",
         {r0, corrected(7, 0), r2},
         true,
         3,
         0},
        // A repeat is asked again on a quiet line, the event that brought it
        // again first. Both events giving it again does not make the dump
        // complete: the station may hold it twice, or answer one of them
        // with the other's record every time.
        {"a reading held at two events, given by both when asked again",
         "5",
         {r0, r1, r2, r1, r4, r1, r1},
         false,
         4,
         0},
        {"a repeat that the event which brought it gives no more when asked again",
         "5",
         {r0, r1, r2, r1, r4, r3},
         false,
         4,
         0},
        {"a repeat asked again, and a reply nobody asked for",
         "5",
         {r0, r1, r2, r1, r4, r1 + '|' + r1},
         false,
         4,
         0},
        {"a record cut short and run into the next", "3", {r0, "!", r2}, false, 2, 1},
    };
    for (const Case& c : cases) {
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        QSignalSpy finished(&download, &RfEventDownload::finished);
        runDump(download, c.count, c.replies);
        ASSERT_EQ(finished.size(), 1) << c.name;
        EXPECT_EQ(finished.at(0).at(0).toBool(), c.complete) << c.name;
        EXPECT_EQ(download.lastDumpComplete(), c.complete) << c.name;
        EXPECT_EQ(download.receivedCount(), c.stored) << c.name;
        EXPECT_EQ(download.skippedCount(), c.skipped) << c.name;
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/data/0.csv"))) << c.name;
        // The wait for a reply ends with the dump.
        EXPECT_FALSE(wait.waiting) << c.name;
        EXPECT_FALSE(queue.isBusy()) << c.name;
    }
}

// Events that give one record between them, also when asked again, leave
// a dump that rests on a guess: every event answered, every record stored,
// but not complete. The message names each such reading once, with all the
// events that gave it; many of them are counted in the text and listed in
// the details.
TEST_F(RfDownloadTest, ADumpThatRestsOnRepeatsNamesEachReadingOnce) {
    const QString mayBe = QStringLiteral(
        "The station may hold the reading at each of those events, or answer one of them with "
        "another event's record: its replies cannot tell which. Every record received is stored "
        "in the readings files: import them. The station is not offered for clearing: Clear "
        "Logger empties it, deleting any reading it did not give.");
    // The events that gave it, and which of them may hold a reading never
    // given.
    const QString gaveTwice = QStringLiteral(
        "Events %1 gave one record, the reading of profile %3 at 2024/01/01 %2, and gave it again "
        "when asked again. If the station holds that reading only once, it answered one of "
        "events %1 with the other's record, and one reading it holds was never given.");
    const QString gaveThrice = QStringLiteral(
        "Events %1 gave one record, the reading of profile 7 at 2024/01/01 %2, and gave it again "
        "when asked again. If the station holds that reading fewer times, it answered some of "
        "events %1 with another event's record, and for each of them one reading it holds was "
        "never given.");
    const QString clearDeletes = QStringLiteral(
        "If the station answered one of those events with another event's record, clearing "
        "deletes the reading it did not give.");
    {
        SCOPED_TRACE("a reading held three times");
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        const QByteArray r0 = record(7, 0), r1 = record(7, 1);
        // Each repeat asked again: the later event, then the first.
        runDump(download, QStringLiteral("4"), {r0, r1, r0, r0, r0, r0, r0, r0});
        EXPECT_FALSE(download.lastDumpComplete());
        EXPECT_TRUE(download.lastDumpRestsOnRepeats());
        EXPECT_EQ(download.receivedCount(), 2);
        const RfMessage m = RestsOnRepeatsText(download);
        const QString reading =
            gaveThrice.arg(QStringLiteral("1, 3 and 4"), QStringLiteral("00:00"));
        EXPECT_EQ(m.text, reading + QLatin1Char('\n') + mayBe);
        EXPECT_TRUE(m.details.isEmpty());
        const RfMessage note = ClearAfterRepeatsNote(download.repeats());
        EXPECT_EQ(note.text, reading + QLatin1Char('\n') + clearDeletes);
        EXPECT_TRUE(note.details.isEmpty());
    }
    {
        SCOPED_TRACE("six readings held twice");
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        QList<QByteArray> replies;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 6; ++i) replies << record(8, i);
        for (int i = 0; i < 6; ++i) replies << record(8, i) << record(8, i);
        runDump(download, QStringLiteral("12"), replies);
        EXPECT_TRUE(download.lastDumpRestsOnRepeats());
        const RfMessage m = RestsOnRepeatsText(download);
        EXPECT_EQ(m.text, QStringLiteral("6 readings came for more than one event; they are "
                                         "listed in the details of this message.\n") +
                              mayBe);
        const QStringList listed = m.details.split(QLatin1Char('\n'));
        ASSERT_EQ(listed.size(), 6);
        EXPECT_EQ(listed[5], gaveTwice.arg(QStringLiteral("6 and 12"), QStringLiteral("00:05"),
                                           QStringLiteral("8")));
        // The question before Clear Logger counts them, and lists them in
        // its own details: the message after the dump cannot be shown again.
        const RfMessage note = ClearAfterRepeatsNote(download.repeats());
        EXPECT_EQ(note.text, QStringLiteral("In the last dump, 6 readings came for more than one "
                                            "event; they are listed in the details of this "
                                            "question.\n") +
                                 clearDeletes);
        EXPECT_EQ(note.details, m.details);
    }
    {
        SCOPED_TRACE("a reading held three times, one of its events not giving it again");
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        const QByteArray r0 = record(7, 0), r1 = record(7, 1), r4 = record(7, 4);
        runDump(download, QStringLiteral("5"), {r0, r1, r0, r0, r4, r0, r0, r1});
        EXPECT_FALSE(download.lastDumpRestsOnRepeats());
        const RfMessage m = DownloadIncompleteText(download);
        EXPECT_EQ(m.text,
                  QStringLiteral("Download incomplete: 3 of 5 events received.\nEvents 1, 3 and 4 "
                                 "gave one record, the reading of profile 7 at 2024/01/01 00:00; "
                                 "asked again, the station did not give it for each of them.\n") +
                      LoadText(2350));
    }
}

// Cancel ends the dump wherever it comes, also between two requests or
// while the repeats are asked again; the user is told it was cancelled, how
// far it came, and that what came is in the list. A reading two events gave
// is named, but as no fault of the station.
TEST_F(RfDownloadTest, ACancelIsToldAsACancelWithHowFarTheDumpCame) {
    const QByteArray r0 = record(7, 0), r1 = record(7, 1), r2 = record(7, 2);
    const QString inList =
        QStringLiteral("\nThe readings received are in the list: tick them and import them.");
    // Where the Cancel comes: while the count is asked, while an event is
    // asked, between two requests (the pacing timer running), while the
    // repeats are asked again.
    enum class When { Count, Request, Between, AskingAgain };
    const struct {
        const char* name;
        When when;
        QList<QByteArray> replies;  // the events answered before the Cancel
        QString says;
    } cases[] = {
        {"while the count is asked",
         When::Count,
         {},
         QStringLiteral("Download cancelled before the station said how many events it holds.")},
        {"before any event came",
         When::Between,
         {},
         QStringLiteral("Download cancelled. Events read: 0 of 4.")},
        {"while an event is asked",
         When::Request,
         {r0, r1},
         QStringLiteral("Download cancelled. Events read: 2 of 4.") + inList},
        {"between two requests",
         When::Between,
         {r0, r1, r2},
         QStringLiteral("Download cancelled. Events read: 3 of 4.") + inList},
        {"after a reading came for two events",
         When::Between,
         {r0, r1, r0},
         QStringLiteral("Download cancelled. Events read: 3 of 4.") + inList +
             QStringLiteral("\nEvents 1 and 3 gave one record, the reading of profile 7 at "
                            "2024/01/01 00:00.")},
        {"while the repeats are asked again",
         When::AskingAgain,
         {r0, r1, r0, r2},
         QStringLiteral("Download cancelled while readings received twice were asked for again; "
                        "all 4 events had been read.") +
             inList +
             QStringLiteral("\nEvents 1 and 3 gave one record, the reading of profile 7 at "
                            "2024/01/01 00:00.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        // As the window does: the batch's end is the dump's to learn first.
        QObject::connect(&queue, &CommandQueue::batchFinished, &download,
                         [&download] { download.BatchFinished(); });
        QSignalSpy done(&download, &RfEventDownload::finished);
        download.RequestEventCount();
        if (c.when != When::Count) {
            download.StartDownload({QStringLiteral("4")});
            for (const QByteArray& reply : c.replies) {
                ASSERT_TRUE(nextRequest(download));
                feed(download, reply);
            }
        }
        if (c.when == When::Request) ASSERT_TRUE(nextRequest(download));
        if (c.when == When::AskingAgain)
            ASSERT_TRUE(QTest::qWaitFor([&] { return download.isRechecking(); }, 10000));
        ASSERT_TRUE(download.isRunning());
        ASSERT_TRUE(queue.isBusy());
        queue.Cancel();
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_TRUE(download.lastDumpCancelled());
        EXPECT_FALSE(download.lastDumpRestsOnRepeats());
        EXPECT_FALSE(download.isRunning());
        EXPECT_EQ(DownloadCancelledText(download).text, c.says);
        // Nothing more is asked, also when the reply to a request cancelled
        // comes after all.
        download.tmrSubmit->setInterval(0);
        const qsizetype sent = link.written.size();
        QCoreApplication::processEvents();
        if (c.when == When::Count || c.when == When::Request)
            link.feed(QStringLiteral("@LOAD,0,0#"));
        EXPECT_EQ(link.written.size(), sent);
        EXPECT_TRUE(download.lastDumpCancelled());
        QObject::disconnect(&queue, nullptr, &download, nullptr);
    }
}

// A reply after a complete dump ended (a record or a count the station sends
// late, or a cut one) shows that its replies were out of step after all.
TEST_F(RfDownloadTest, AReplyAfterACompleteDumpTakesItsCompletenessBack) {
    const struct {
        const char* name;
        std::function<void(RfEventDownload&)> late;
    } cases[] = {
        {"a record", [](RfEventDownload& d) { feed(d, record(7, 2)); }},
        {"a record the dump has", [](RfEventDownload& d) { feed(d, record(7, 0)); }},
        {"a count", [](RfEventDownload& d) { d.StartDownload({QStringLiteral("2")}); }},
        {"a record cut short", [](RfEventDownload& d) { d.ReplyCut(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
        runDump(download, QStringLiteral("2"), {record(7, 0), record(7, 1)});
        ASSERT_TRUE(download.lastDumpComplete());
        c.late(download);
        EXPECT_FALSE(download.lastDumpComplete());
        EXPECT_TRUE(download.completenessTakenBack());
        EXPECT_EQ(download.receivedCount(), 2);
        // A new dump starts clean.
        runDump(download, QStringLiteral("1"), {record(7, 5)});
        EXPECT_TRUE(download.lastDumpComplete());
        EXPECT_FALSE(download.completenessTakenBack());
    }
}

}  // namespace
