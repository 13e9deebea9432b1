#include "rfdownload.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "commandqueue.h"
#include "eventrecord.h"
#include "mlstrings.h"
#include "modgen.h"
#include "rfgroups.h"

namespace tilm {

namespace {

// ReplyNumber(text) != 0, without the detour through the locale's decimal
// symbol for the plain digits an event's time is.
bool nonZeroReply(const QString& text) {
    if (!text.isEmpty() && text.size() <= 15) {
        bool digits = true;
        bool nonZero = false;
        for (QChar c : text) {
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            nonZero = nonZero || c != QLatin1Char('0');
        }
        if (digits) return nonZero;
    }
    return ReplyNumber(text) != 0;
}

// The count reply: a whole number in plain digits, or -1.
qint64 countOf(const QString& item) {
    return ParsePlainDigits(item.trimmed(), 999999999, 9);
}

// The profile of a record, which names its file: 1 to 9 digits; 0 when the
// id is anything else or is 0, which means "no profile".
qint64 profileOf(QByteArrayView id) {
    return std::max<qint64>(ParsePlainDigits(id, 999999999, 9), 0);
}

}  // namespace

RfEventDownload::RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent)
    : QObject(parent), tmrSubmit(new QTimer(this)), m_queue(queue), m_dataFolder(dataFolder) {
    tmrSubmit->setInterval(kPacingMs);
    tmrSubmit->setSingleShot(true);
    connect(tmrSubmit, &QTimer::timeout, this, &RfEventDownload::tmrSubmit_Timer);
}

RfEventDownload::~RfEventDownload() {
    writeAllPending();
}

void RfEventDownload::RequestEventCount() {
    tmrSubmit->stop();
    writeAllPending();
    m_downloading = true;
    m_awaiting = Awaiting::Count;
    m_countKnown = false;
    m_outOfTurn = false;
    m_complete = false;
    m_takenBack = false;
    m_count = m_index = m_requested = m_received = m_skipped = 0;
    m_answered.clear();
    m_written.clear();
    m_seen.clear();
    m_queue.ClearCommandQueue();
    m_queue.AddCommand(QStringLiteral("*LOAD?"));
    m_queue.SendCommands();
}

void RfEventDownload::lateReply() {
    if (!m_complete) return;
    m_complete = false;
    m_takenBack = true;
}

void RfEventDownload::StartDownload(const QStringList& items) {
    if (!m_downloading) {
        lateReply();  // a late count after the dump ended or was given up
        return;
    }
    if (m_awaiting != Awaiting::Count) {
        // Not the answer to "*LOAD?": the count stays, the dump cannot be
        // complete. In place of an event's record it is that request's
        // reply (the event stays unanswered) and the pacing goes on.
        m_outOfTurn = true;
        if (m_awaiting == Awaiting::Event) {
            m_awaiting = Awaiting::Nothing;
            tmrSubmit->start();
        }
        return;
    }
    m_awaiting = Awaiting::Nothing;
    m_count = m_index = 0;
    const qint64 count = RfEventCount(items);
    m_countKnown = count >= 0;
    if (count > 0) {
        m_count = count;
        tmrSubmit->start();
    } else {
        end(false);  // nothing to request: complete for a count of 0 only
    }
}

void RfEventDownload::tmrSubmit_Timer() {
    if (!m_downloading) return;
    if (m_index < m_count) {
        m_queue.setStopNow(false);
        m_queue.AddCommand(QStringLiteral("*EVENT"), false, QString::number(m_index));
        m_requested = m_index++;
        m_answered.push_back(false);
        m_awaiting = Awaiting::Event;
        m_queue.SendCommands();
    } else {
        end(false);  // every event below the count has had its reply
    }
}

void RfEventDownload::UpdateFormLoad(const QStringList& items) {
    if (!m_downloading) {
        lateReply();  // cancelled, timed out or ended: it stays stopped
        return;
    }
    // A record no request awaits (a reply sent twice, one in place of the
    // count) answers nothing and is not stored; the replies are out of step
    // with the requests, so the dump cannot be complete.
    if (m_awaiting != Awaiting::Event) {
        m_outOfTurn = true;
        return;
    }
    m_awaiting = Awaiting::Nothing;
    if (items.size() < 2 || !nonZeroReply(items.at(1))) {
        end(false);  // the station has no further events
        return;
    }
    switch (AppendEventRecord(items)) {
        case Appended::Stored:
            m_answered[size_t(m_requested)] = true;
            ++m_received;
            break;
        case Appended::Repeat:
            // A reading this dump has already: the awaited event is still
            // unknown, and the replies are out of step with the requests.
            m_outOfTurn = true;
            break;
        case Appended::Unreadable:
            unreadableAnswer();  // the pacing goes on
            return;
        case Appended::WriteFailed:
            m_answered[size_t(m_requested)] = true;
            ++m_received;
            end(true);
            return;
    }
    tmrSubmit->start();
}

void RfEventDownload::ReplyCut() {
    if (!m_downloading) {
        lateReply();
        return;
    }
    switch (m_awaiting) {
        case Awaiting::Nothing:
            m_outOfTurn = true;
            break;
        case Awaiting::Count:
            StartDownload({});  // the count is unreadable
            break;
        case Awaiting::Event:
            unreadableAnswer();
            break;
    }
}

void RfEventDownload::unreadableAnswer() {
    m_awaiting = Awaiting::Nothing;
    ++m_skipped;
    tmrSubmit->start();
}

RfEventDownload::Appended RfEventDownload::AppendEventRecord(const QStringList& items) {
    // The record: the items joined by commas, without line ends or reply marks.
    qsizetype length = items.size();
    for (const QString& item : items) length += item.size();
    m_record.resize(length);  // keeps its room from one event to the next
    char* const start = m_record.data();
    char* p = start;
    auto mark = [](char16_t u) { return (u == '\n') | (u == '\r') | (u == '@') | (u == '#'); };
    bool marks = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) *p++ = ',';
        const QString& item = items.at(i);
        const char16_t* text = reinterpret_cast<const char16_t*>(item.utf16());
        for (qsizetype k = 0; k < item.size(); ++k) {
            const char16_t u = text[k];
            marks |= mark(u);
            p[k] = u > 0xff ? '?' : char(u);
        }
        p += item.size();
    }
    if (marks) p = std::remove_if(start, p, [&](char c) { return mark(uchar(c)); });
    const EventFields fields = SplitEventRecord(QByteArrayView(start, p - start));
    const qint64 profile = profileOf(fields.profileId);
    if (profile == 0 || !EventFieldsReadable(fields)) return Appended::Unreadable;
    const std::pair<qint64, qint64> reading(profile, ParsePlainDigits(fields.time, 9999999999, 10));
    if (m_seen.contains(reading)) return Appended::Repeat;
    m_seen.insert(reading);
    QByteArray& pending = m_pending[profile];
    AppendEventRecordLine(fields, pending);
    pending.append("\r\n");
    // The first event of a profile goes to its file at once: a file that
    // cannot be written stops the dump there.
    const bool first = !m_written.contains(profile);
    m_written.insert(profile);
    const bool written =
        (!first && pending.size() < kPendingBytes) || writePending(profile, pending);
    return written ? Appended::Stored : Appended::WriteFailed;
}

bool RfEventDownload::writePending(qint64 profile, QByteArray& pending) {
    if (pending.isEmpty()) return true;
    QDir().mkpath(m_dataFolder);
    QFile file(m_dataFolder + QLatin1Char('/') + QString::number(profile) + QStringLiteral(".csv"));
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                    file.write(pending) == pending.size() && file.flush();
    pending.resize(0);  // keeps its room for the next lines
    return ok;
}

bool RfEventDownload::writeAllPending() {
    bool ok = true;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        ok = writePending(it.key(), it.value()) && ok;
    m_pending.clear();
    return ok;
}

bool RfEventDownload::BatchFinished() {
    // The batch ended with a request still unanswered: timeout or Cancel.
    if (!m_downloading || m_awaiting == Awaiting::Nothing) return false;
    end(true);
    return true;
}

void RfEventDownload::end(bool cutShort) {
    tmrSubmit->stop();
    // The readings files hold every event received before the dump ends.
    const bool written = writeAllPending();
    m_downloading = false;
    m_awaiting = Awaiting::Nothing;
    // Every event below the count requested, and each answered readable.
    m_complete = !cutShort && written && m_countKnown && !m_outOfTurn && m_index == m_count &&
                 m_received == m_count &&
                 std::all_of(m_answered.begin(), m_answered.end(), [](bool a) { return a; });
    // No reply is awaited any more: stray bytes behind the last one keep no
    // busy window up.
    m_queue.EndWait();
    emit finished(m_complete);
}

QString DownloadIncompleteText(const RfEventDownload& d) {
    if (!d.countKnown()) return LoadText(1301);
    QString text = LoadText(1300).arg(d.receivedCount()).arg(d.eventCount());
    if (d.skippedCount() > 0) text += QLatin1Char('\n') + LoadText(1951).arg(d.skippedCount());
    if (d.answeredOutOfTurn()) text += QLatin1Char('\n') + LoadText(2350);
    return text;
}

qint64 RfEventCount(const QStringList& items) {
    return items.isEmpty() ? -1 : countOf(items.at(0));
}

RfClearCheck CheckBeforeClear(const RfDumpMark& dumped, const QString& idNow, qint64 countNow) {
    if (idNow.trimmed().isEmpty() || countNow < 0) return RfClearCheck::Unanswered;
    if (idNow.trimmed() != dumped.loggerId.trimmed()) return RfClearCheck::OtherLogger;
    if (countNow != dumped.count) return RfClearCheck::NewReadings;
    return RfClearCheck::Same;
}

QString ClearRefusedText(RfClearCheck check, const RfDumpMark& dumped, const QString& idNow,
                         qint64 countNow) {
    switch (check) {
        case RfClearCheck::Same:
            return {};
        case RfClearCheck::Unanswered:
            return LoadText(2362);
        case RfClearCheck::OtherLogger:
            return LoadText(2361).arg(idNow.trimmed(), dumped.loggerId.trimmed());
        case RfClearCheck::NewReadings:
            return LoadText(2360).arg(countNow).arg(dumped.count);
    }
    return {};
}

}  // namespace tilm
