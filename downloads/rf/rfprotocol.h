#pragma once

// The RF base station's command protocol, the strategy the command queue
// uses for it. A command goes out as "*CMD" [",args"] "#"; a reply is
// "@KEY" [",item,..."] "#"; anything between the previous "#" and the "@"
// (line ends, noise, the station's echo of a command) is skipped, and only
// a "#" that closes a reply counts as one. A reply that lost its "#" on the
// line runs into the next one; when that one is a reply of the dump, the
// two are one unreadable reply: the text behind the last "@" alone could be
// a record the station sent twice. Replies are handed to an
// RfReplyHandler (the RF download window).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "commandqueue.h"

namespace tilm {

class RfReplyHandler {
  public:
    virtual ~RfReplyHandler();
    // "TIME": the station's clock, ten digits yyMMddhhmm.
    virtual void UpdateFormTime(const QString& clockDigits) = 0;
    // "VER" with its three items: the model and software version (the text
    // after the last blank) and the logger id.
    virtual void UpdateFormVersion(const QString& model, const QString& software,
                                   const QString& loggerId) = 0;
    // "LOAD?": the event count reply.
    virtual void StartDownload(const QStringList& items) = 0;
    // "LOAD": one event record; text is the body after its first comma.
    virtual void UpdateFormLoad(const QStringList& items, const QString& text) = 0;
    // "GROUP": a group's members.
    virtual void UpdateFormGroup(const QStringList& items) = 0;
    // A reply of the dump ("LOAD" or "LOAD?") that a reply cut short runs
    // into: the two make one unreadable reply.
    virtual void ReplyCut() = 0;
};

class RfProtocol : public LoggerProtocol {
  public:
    explicit RfProtocol(RfReplyHandler* handler = nullptr) : m_handler(handler) {}
    void setHandler(RfReplyHandler* handler) { m_handler = handler; }

    QByteArray CommandLine(const LoggerCommand& command) const override;
    QString ShownCommand(const LoggerCommand& command) const override;
    bool EndsReply(QByteArrayView buffer) const override { return EndsWithTerminator(buffer); }
    bool HoldsReply(QByteArrayView buffer, qsizetype newFrom) const override;
    void ParseReplies(QByteArray& buffer) override;
    // A reply after its timeout is no answer: the station's replies carry no
    // request, so a late one would pass for the answer to the next.
    bool DropsLateReplies() const override { return true; }

    // The last reply begun in the text is complete: its "@" is followed by a
    // "#". What comes after that "#" (line ends, noise, an echo) is no
    // reply, so it keeps nothing waiting.
    static bool EndsWithTerminator(QByteArrayView text);

  private:
    void parseReply(const QString& segment);
    RfReplyHandler* m_handler;
};

// The text after the last blank of a VER item (all of it without a blank).
QString AfterLastBlank(const QString& text);
// The clock label of a TIME item yyMMddhhmm: "20yy/MM/dd hh:mm".
QString RfClockText(const QString& clockDigits);
// The station's clock as a moment; invalid when the digits make no date.
QDateTime RfClockMoment(const QString& clockDigits);
// The clock differs from now by more than 120 seconds (or is no date).
bool RfClockIsOff(const QString& clockDigits, const QDateTime& now);

// The argument of "*TIME": the moment as yyMMddhhmm.
QString RfTimeArgument(const QDateTime& moment);
// The argument of "*GROUP" for group g: "g," then each id and ",", then
// "0," until eight ids are written.
QString RfGroupArgument(int group, const QList<qint64>& members);

}  // namespace tilm
