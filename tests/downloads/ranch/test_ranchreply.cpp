#include <gtest/gtest.h>

#include <QList>
#include <vector>

#include "fakeseriallink.h"
#include "messages.h"
#include "ranchconsole.h"
#include "ranchreply.h"

using namespace tilm;

TEST(RanchConsole, FindsThePromptAcrossChunks) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        bool complete;
        bool endsWithPrompt;
    } cases[] = {
        {"whole", {"date\r\nTIME IS: x\r\n:/>"}, true, true},
        {"split :/ then >", {"date\r\n:/", ">"}, true, true},
        {"split : then />", {"abc:", "/>"}, true, true},
        {"split in three", {":", "/", ">"}, true, true},
        {"line break after the prompt", {":/>\r\n"}, true, true},
        {"prompt broken by a line break", {":/\r\n>"}, false, true},
        {"text after the prompt", {":/> more"}, true, false},
        {"no prompt", {"PASSWORD:", " /> :/ >"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RanchConsoleProtocol protocol;
        QByteArray buffer;  // as the queue hands it over, chunk by chunk
        bool complete = false;
        for (const QByteArray& chunk : c.chunks) {
            const qsizetype newFrom = buffer.size();
            buffer += chunk;
            complete = complete || protocol.HoldsReply(buffer, newFrom);
        }
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(protocol.EndsReply(buffer), c.endsWithPrompt);
    }
}

TEST(RanchConsole, AParsedReplyRearmsTheSearch) {
    RanchConsoleProtocol protocol;
    QByteArray buffer = ":/>";
    EXPECT_TRUE(protocol.HoldsReply(buffer, 0));
    protocol.ParseReplies(buffer);
    EXPECT_TRUE(buffer.isEmpty());
    buffer = "next";
    EXPECT_FALSE(protocol.HoldsReply(buffer, 0));
}

TEST(RanchReply, ParsesLabelsInAnyCase) {
    const RanchReplyInfo info = ParseRanchReply(
        "date\r\nTime is: 2016/04/03 14:30:00 extra text\r\n:/>batt\r\nBattery: 12.65V ok\r\n"
        "config rsuid\r\nrsuid: ab45x\r\n:/>");
    ASSERT_TRUE(info.dateTime && info.unitId && info.battery);
    EXPECT_EQ(*info.dateTime, QStringLiteral("2016/04/03 14:30:00"));
    EXPECT_EQ(*info.unitId, QStringLiteral("AB45"));
    EXPECT_EQ(info.wholeUnitId, QStringLiteral("AB45X"));
    EXPECT_EQ(*info.battery, QStringLiteral("12.65V"));
    EXPECT_TRUE(info.prompt);
    EXPECT_FALSE(info.passwordRequest);
    EXPECT_FALSE(ParseRanchReply("\r\n:/>").dateTime);
}

TEST(RanchReply, LabelsAnywhereInALongReply) {
    struct Case {
        const char* name;
        QByteArray reply;
        const char* unitId;  // nullptr: none
        bool passwordRequest;
        bool prompt;
    } cases[] = {
        {"label at the very start", "RSUID:12\r\n", "12", false, false},
        {"the first of two wins", "x rsuid: 7 \r\nRSUID: 8\r\n:/>", "7", false, true},
        {"value at the end without a line end", "Password:\r\nrsuid:  ab", "AB", true, false},
        {"label broken by a line break", "RSU\r\nID: 9\r\n:/", nullptr, false, false},
        {"prompt after many rows", QByteArray(5000, 'a') + "12:30:00\r\n:/>", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RanchReplyInfo info = ParseRanchReply(c.reply);
        if (c.unitId)
            EXPECT_EQ(info.unitId.value_or(QStringLiteral("none")), QString::fromLatin1(c.unitId));
        else
            EXPECT_FALSE(info.unitId);
        EXPECT_EQ(info.passwordRequest, c.passwordRequest);
        EXPECT_EQ(info.prompt, c.prompt);
    }
}

TEST(RanchLogin, ThreeTriesThenFailure) {
    RanchLogin login;
    RanchReplyInfo ask;
    ask.passwordRequest = ask.prompt = true;
    RanchReplyInfo accepted;
    accepted.prompt = true;
    EXPECT_EQ(login.onReply(ask), RanchLogin::Step::SendPassword);
    EXPECT_EQ(login.attempts(), 1);
    EXPECT_EQ(login.onReply(accepted), RanchLogin::Step::None);
    EXPECT_EQ(login.attempts(), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(login.onReply(ask), RanchLogin::Step::SendPassword);
    EXPECT_EQ(login.onReply(ask), RanchLogin::Step::Failed);
    EXPECT_EQ(login.attempts(), 0);
    // A reply without prompt or request leaves the count.
    EXPECT_EQ(login.onReply(ask), RanchLogin::Step::SendPassword);
    EXPECT_EQ(login.onReply(RanchReplyInfo{}), RanchLogin::Step::None);
    EXPECT_EQ(login.attempts(), 1);
}

TEST(RanchCommand, LinesAndPassword) {
    EXPECT_EQ(RanchCommandLine(QString()), "\r\n");
    EXPECT_EQ(RanchCommandLine(QStringLiteral("vdata")), "vdata\r\n");
    EXPECT_EQ(RanchCommandLine(QStringLiteral("set"), false, QStringLiteral("5")), "set,5\r\n");
    EXPECT_EQ(RanchPasswordText(QStringLiteral("12\r\n34")), QStringLiteral("1234"));
    // The mask's length tells nothing of the password's.
    EXPECT_EQ(MaskedPasswordLine("1234\r\n", QStringLiteral("12\n34")), "********\r\n");
    EXPECT_EQ(MaskedPasswordLine("123456789012\r\n", QStringLiteral("123456789012")),
              "********\r\n");
    EXPECT_EQ(MaskedPasswordLine("date\r\n", QString()), "date\r\n");
}

// A password is taken only once a read after it is answered with its label.
// A read answered with neither its label nor a request ends the login as
// failed, whatever the unit's words (one locked out after failed logins);
// a unit that refuses in silence and asks again at the next line still gets
// three tries in all.
TEST(RanchLogin, APasswordIsTakenOnlyWhenAReadShowsTheUnitLoggedIn) {
    using Step = RanchLogin::Step;
    using Answered = RanchLogin::Answered;
    // 'a' asks for the password, 'p' is a prompt only ("Login OK", "Locked
    // out"), 'l' a read's label, 'n' text without the prompt.
    struct Reply {
        char kind;
        Answered answered;
        Step step;
    };
    const struct {
        const char* name;
        std::vector<Reply> replies;
        int failedAfter;  // -1: no login failed
    } cases[] = {
        {"taken",
         {{'a', Answered::Other, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'l', Answered::Read, Step::LoggedIn}},
         -1},
        {"locked out at the third try",
         {{'a', Answered::Other, Step::SendPassword},
          {'a', Answered::Password, Step::SendPassword},
          {'a', Answered::Password, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'p', Answered::Read, Step::NotLoggedIn}},
         3},
        {"locked out at the first try",
         {{'a', Answered::Other, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'p', Answered::Read, Step::NotLoggedIn}},
         1},
        {"refused in silence, asked at the next read",
         {{'a', Answered::Other, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'a', Answered::Read, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'a', Answered::Read, Step::SendPassword},
          {'p', Answered::Password, Step::None},
          {'a', Answered::Read, Step::Failed}},
         -1},
        {"decided by a read only",
         {{'a', Answered::Other, Step::SendPassword},
          {'p', Answered::Unknown, Step::None},
          {'p', Answered::Other, Step::None},
          {'n', Answered::Read, Step::None},
          {'l', Answered::Unknown, Step::LoggedIn}},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RanchLogin login;
        for (size_t i = 0; i < c.replies.size(); ++i) {
            SCOPED_TRACE(i);
            const Reply& r = c.replies[i];
            RanchReplyInfo info;
            info.prompt = r.kind != 'n';
            info.passwordRequest = r.kind == 'a';
            if (r.kind == 'l') info.dateTime = QStringLiteral("2016/04/03 14:30:00");
            const Step step = login.onReply(info, r.answered);
            EXPECT_EQ(step, r.step);
            // The password goes out, and the unit's taking it is not known.
            if (step == Step::SendPassword) login.onPasswordSent();
        }
        EXPECT_FALSE(login.unconfirmed());
        EXPECT_EQ(login.attempts(), 0);
        if (c.failedAfter >= 0) {
            EXPECT_EQ(login.failedAfter(), c.failedAfter);
        }
    }
}

// A connect types an empty line, then reads the unit's clock, battery and id.
// The unit is connected only once a read is answered with its label: not at
// the prompt alone, which a unit locked out after failed logins gives to
// every line. One read garbled on the line while another is labelled is
// still a connection; reads all answered without their labels are said once,
// after the command set is done (its wait ended). A login that failed has
// said it already.
TEST(RanchConsole, AConnectionIsShownOnlyOnceAReadIsAnsweredWithItsLabel) {
    const QByteArray clock = "Time is: 2016/04/03 14:30:00\r\n:/> ";
    const QByteArray battery = "Battery: 12.65V\r\n:/> ";
    const QByteArray id = "rsuid: 2345\r\n:/> ";
    const QByteArray asks = "Enter PASSWORD:\r\n:/> ";
    const QByteArray lockedOut = "Locked out\r\n:/> ";
    // Per reply, what it caused: C connected, F login failed, D command set
    // done, N not connected.
    const struct {
        const char* name;
        QList<QByteArray> replies;
        QStringList events;
    } cases[] = {
        {"no password needed, every read labelled",
         {":/> ", clock, battery, id},
         {"", "C", "C", "CD"}},
        {"the clock's label garbled by noise",
         {":/> ", "Ti\x11me is: 2016/04/03 14:30:00\r\n:/> ", battery, id},
         {"", "", "C", "CD"}},
        {"the battery's and id's labels garbled",
         {":/> ", clock, "Bat\x13tery: 12.65V\r\n:/> ", "rs\x11uid: 2345\r\n:/> "},
         {"", "C", "C", "CD"}},
        {"every line answered alike",
         {lockedOut, lockedOut, lockedOut, lockedOut},
         {"", "", "", "DN"}},
        {"every line answered as unknown",
         {":/> ", "Unknown command\r\n:/> ", "Unknown command\r\n:/> ", "Unknown command\r\n:/> "},
         {"", "", "", "DN"}},
        {"a password taken",
         {asks, "Login OK\r\n:/> ", clock, battery, id},
         {"", "", "C", "C", "CD"}},
        {"locked out at the first try", {asks, lockedOut, lockedOut}, {"", "", "FD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RanchConsoleProtocol protocol;
        tilmtest::PlainWait wait;
        CommandQueue queue(protocol, wait);
        protocol.setQueue(&queue);
        protocol.password = [] { return QStringLiteral("4821"); };
        QString events;
        QObject::connect(&protocol, &RanchConsoleProtocol::connected, [&] { events += 'C'; });
        QObject::connect(&protocol, &RanchConsoleProtocol::notConnected, [&] { events += 'N'; });
        QObject::connect(&protocol, &RanchConsoleProtocol::commandSetDone, [&] { events += 'D'; });
        // As the window does: the wait ends with the failed login.
        QObject::connect(&protocol, &RanchConsoleProtocol::loginFailed, [&] {
            events += 'F';
            queue.TimedOut();
        });
        protocol.OtherUnit();
        for (const char* line : {"", "date", "batt", "config rsuid"})
            queue.AddCommand(QString::fromLatin1(line));
        queue.SendCommands();
        QStringList seen;
        for (const QByteArray& reply : c.replies) {
            events.clear();
            queue.ReceiveData(reply);
            seen << events;
        }
        EXPECT_EQ(seen, c.events);
        TakeShownMessages();
    }
}
