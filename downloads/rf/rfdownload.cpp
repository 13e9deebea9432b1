#include "rfdownload.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "commandqueue.h"
#include "eventrecord.h"
#include "mlstrings.h"
#include "modgen.h"
#include "rfgroups.h"
#include "rfprotocol.h"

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

// The record of the items of a "LOAD" reply, joined by commas, without line
// ends or reply marks, into buffer (which keeps its room from one event to
// the next).
QByteArrayView joinRecord(const QStringList& items, QByteArray& buffer) {
    qsizetype length = items.size();
    for (const QString& item : items) length += item.size();
    buffer.resize(length);
    char* const start = buffer.data();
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
    return QByteArrayView(start, p - start);
}

// The record's key: its five fields, the profile as a number, the hex
// digits in capitals. Empty when the record cannot be read.
QByteArray keyOf(const EventFields& fields, qint64 profile) {
    if (profile == 0 || !EventFieldsReadable(fields)) return {};
    const QByteArrayView values[] = {fields.time, fields.moisture, fields.temperature, fields.tail};
    QByteArray key;
    key.reserve(10 + 4 + fields.time.size() + fields.moisture.size() + fields.temperature.size() +
                fields.tail.size());
    key.setNum(profile);
    for (QByteArrayView field : values) {
        key += ',';
        for (char c : field) key += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return key;
}

}  // namespace

RfEventDownload::RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent)
    : QObject(parent),
      tmrSubmit(new QTimer(this)),
      tmrQuiet(new QTimer(this)),
      m_queue(queue),
      m_dataFolder(dataFolder) {
    // The station's timings are kept to the millisecond, not rounded to
    // save wake-ups.
    tmrSubmit->setTimerType(Qt::PreciseTimer);
    tmrSubmit->setInterval(kPacingMs);
    tmrSubmit->setSingleShot(true);
    connect(tmrSubmit, &QTimer::timeout, this, &RfEventDownload::tmrSubmit_Timer);
    tmrQuiet->setTimerType(Qt::PreciseTimer);
    tmrQuiet->setInterval(kQuietMs);
    tmrQuiet->setSingleShot(true);
    connect(tmrQuiet, &QTimer::timeout, this, &RfEventDownload::lineQuiet);
}

RfEventDownload::~RfEventDownload() {
    writeAllPending();
}

void RfEventDownload::RequestEventCount() {
    tmrSubmit->stop();
    tmrQuiet->stop();
    writeAllPending();
    m_downloading = true;
    m_awaiting = Awaiting::Count;
    m_countKnown = false;
    m_outOfTurn = false;
    m_complete = false;
    m_takenBack = false;
    m_restsOnRepeats = false;
    m_cancelled = false;
    m_cancelledAskingAgain = false;
    m_copyOf = -1;
    m_unaskedOther = false;
    m_count = m_index = m_requested = m_received = m_skipped = 0;
    m_answers.clear();
    m_written.clear();
    m_seen.clear();
    m_repeats.clear();
    m_rechecking = false;
    m_recheck = 0;
    m_recheckStep = 0;
    m_recheckAsked = false;
    m_queue.ClearCommandQueue();
    m_queue.AddCommand(QStringLiteral("*LOAD?"));
    // The wait stays up from here to the end of the dump, also between its
    // requests: the window behind it stays out of reach, and Cancel within.
    m_queue.HoldWait(QString());
    m_queue.SendCommands();
}

void RfEventDownload::lateReply() {
    if (!m_complete) return;
    m_complete = false;
    m_takenBack = true;
}

void RfEventDownload::outOfTurn(qint64 copyOf) {
    m_outOfTurn = true;
    if (copyOf < 0)
        m_unaskedOther = true;
    else if (m_copyOf < 0)
        m_copyOf = copyOf;
    // Asked again, the station must answer on a quiet line.
    if (m_rechecking) end(false);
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
        const bool inPlaceOfRecord = m_awaiting == Awaiting::Event;
        if (inPlaceOfRecord) answered();
        outOfTurn();
        if (inPlaceOfRecord && m_downloading) tmrSubmit->start();
        return;
    }
    answered();
    m_count = m_index = 0;
    const qint64 count = RfEventCount(items);
    m_countKnown = count >= 0;
    if (count > 0) {
        m_count = count;
        holdReadingWait(1);
        tmrSubmit->start();
    } else {
        end(false);  // nothing to request: complete for a count of 0 only
    }
}

void RfEventDownload::tmrSubmit_Timer() {
    if (!m_downloading || m_rechecking) return;
    if (m_index < m_count) {
        m_answers.emplace_back();
        requestEvent(m_index++);
    } else {
        allRequested();  // every event below the count has had its reply
    }
}

void RfEventDownload::requestEvent(qint64 index) {
    if (!m_rechecking) holdReadingWait(index + 1);
    m_queue.setStopNow(false);
    m_queue.AddCommand(QStringLiteral("*EVENT"), false, QString::number(index));
    m_requested = index;
    m_awaiting = Awaiting::Event;
    m_queue.SendCommands();
}

void RfEventDownload::allRequested() {
    // Repeats are all that is missing: every other event was answered with
    // a record of its own, and nothing came out of turn.
    const bool onlyRepeats = !m_repeats.isEmpty() && m_countKnown && !m_outOfTurn &&
                             m_skipped == 0 && m_index == m_count &&
                             m_received + m_repeats.size() == m_count;
    if (!onlyRepeats) {
        end(false);
        return;
    }
    // Each repeat is asked again, on a quiet line; the wait stays on
    // screen, with its Cancel, all along.
    m_rechecking = true;
    m_recheck = 0;
    m_recheckStep = 0;
    m_recheckAsked = false;
    holdRecheckWait();
    tmrQuiet->start();
}

void RfEventDownload::holdReadingWait(qint64 event) {
    m_queue.HoldWait(ReadingEventsStepText(event, m_count));
}

void RfEventDownload::holdRecheckWait() {
    m_queue.HoldWait(RecheckStepText(m_recheck + 1, m_repeats.size()));
}

void RfEventDownload::lineQuiet() {
    if (!m_downloading || !m_rechecking || m_awaiting != Awaiting::Nothing) return;
    if (m_recheckStep == 2) {
        // Both events gave the record again, and nothing came after: the
        // later event counts as answered by it (whether the station holds
        // it twice or answers that event with the other's record cannot be
        // told).
        RfRepeat& done = m_repeats[m_recheck];
        done.check = RfRepeat::Check::BothGaveIt;
        m_answers[size_t(done.again)] = m_answers[size_t(done.first)];
        m_recheckStep = 0;
        m_recheckAsked = false;
        if (++m_recheck == m_repeats.size()) {
            end(false);
            return;
        }
    }
    const RfRepeat& r = m_repeats.at(m_recheck);
    m_recheckAsked = true;
    holdRecheckWait();
    requestEvent(m_recheckStep == 0 ? r.again : r.first);
}

void RfEventDownload::recheckAnswer(const QByteArray& record) {
    const RfRepeat& r = m_repeats.at(m_recheck);
    if (record.isEmpty() || record != m_answers.at(size_t(r.first))) {
        end(false);  // not that record: it is not held at both events
        return;
    }
    ++m_recheckStep;
    holdRecheckWait();
    tmrQuiet->start();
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
        // A record the dump has is a reply sent twice.
        const auto seen = m_seen.constFind(RfRecordKey(items));
        outOfTurn(seen != m_seen.constEnd() ? seen.value() : -1);
        return;
    }
    answered();
    if (m_rechecking) {
        recheckAnswer(RfRecordKey(items));
        return;
    }
    if (items.size() < 2 || !nonZeroReply(items.at(1))) {
        end(false);  // the station has no further events
        return;
    }
    switch (AppendEventRecord(items)) {
        case Appended::Stored:
            ++m_received;
            break;
        case Appended::Repeat:
            // A record this dump has already: the awaited event is still
            // unknown (the replies may be out of step with the requests, or
            // the station holds the record twice).
            break;
        case Appended::Unreadable:
            unreadableAnswer();  // the pacing goes on
            return;
        case Appended::WriteFailed:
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
            outOfTurn();
            break;
        case Awaiting::Count:
            StartDownload({});  // the count is unreadable
            break;
        case Awaiting::Event:
            unreadableAnswer();
            break;
    }
}

void RfEventDownload::answered() {
    m_awaiting = Awaiting::Nothing;
    // The request's reply timeout stops with its answer, and only then: a
    // reply of another kind leaves it running.
    m_queue.ReplyTaken();
}

void RfEventDownload::unreadableAnswer() {
    answered();
    if (m_rechecking) {
        end(false);
        return;
    }
    ++m_skipped;
    tmrSubmit->start();
}

RfEventDownload::Appended RfEventDownload::AppendEventRecord(const QStringList& items) {
    const EventFields fields = SplitEventRecord(joinRecord(items, m_record));
    const qint64 profile = profileOf(fields.profileId);
    QByteArray key = keyOf(fields, profile);
    if (key.isEmpty()) return Appended::Unreadable;
    // Equal in every field to a record of this dump: a repeat. The same
    // profile and time with other values is a reading of its own.
    const auto seen = m_seen.constFind(key);
    if (seen != m_seen.constEnd()) {
        m_repeats.append(
            {seen.value(), m_requested, profile, QString::fromLatin1(fields.time.toByteArray())});
        return Appended::Repeat;
    }
    m_seen.insert(key, m_requested);
    m_answers[size_t(m_requested)] = std::move(key);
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

QByteArray RfEventDownload::recordAt(qint64 index) const {
    return index >= 0 && size_t(index) < m_answers.size() ? m_answers[size_t(index)] : QByteArray();
}

bool RfEventDownload::BatchFinished() {
    // The dump holds the wait from its count request to its end: a batch
    // that ends while it runs was cut short, by a request left unanswered
    // until the timeout ran out, or by Cancel (also between two requests).
    if (!m_downloading) return false;
    if (m_queue.lastBatchEnd() == CommandQueue::BatchEnd::Cancelled) {
        m_cancelled = true;
        m_cancelledAskingAgain = m_rechecking;
        // The repeat being asked again was not answered either way.
        m_recheckAsked = false;
    }
    end(true);
    return true;
}

void RfEventDownload::end(bool cutShort) {
    tmrSubmit->stop();
    tmrQuiet->stop();
    // The readings files hold every event received before the dump ends.
    const bool written = writeAllPending();
    m_downloading = false;
    m_awaiting = Awaiting::Nothing;
    // A repeat being asked again when the dump ends was not given at both
    // events.
    if (m_rechecking && m_recheckAsked && m_recheck < m_repeats.size())
        m_repeats[m_recheck].check = RfRepeat::Check::NotBoth;
    m_rechecking = false;
    // Every event below the count requested, and each answered readable:
    // by a record of its own, or by one another event gave too, asked again.
    const bool bothGaveIt = std::all_of(m_repeats.begin(), m_repeats.end(), [](const RfRepeat& r) {
        return r.check == RfRepeat::Check::BothGaveIt;
    });
    const bool everyEventAnswered = !cutShort && written && m_countKnown && !m_outOfTurn &&
                                    m_index == m_count && bothGaveIt &&
                                    m_received + m_repeats.size() == m_count &&
                                    std::none_of(m_answers.begin(), m_answers.end(),
                                                 [](const QByteArray& a) { return a.isEmpty(); });
    // A record given by two events cannot show whether the station holds
    // it twice or never gave one of its events: complete only without.
    m_complete = everyEventAnswered && m_repeats.isEmpty();
    m_restsOnRepeats = everyEventAnswered && !m_repeats.isEmpty();
    // No reply is awaited any more: stray bytes behind the last one keep no
    // busy window up.
    m_queue.EndWait();
    emit finished(m_complete);
}

QByteArray RfRecordKey(const QStringList& items) {
    QByteArray buffer;
    const EventFields fields = SplitEventRecord(joinRecord(items, buffer));
    return keyOf(fields, profileOf(fields.profileId));
}

QString EventListText(const QList<qint64>& events) {
    QStringList numbers;
    for (qint64 e : events) numbers << QString::number(e + 1);
    if (numbers.size() < 2) return numbers.value(0);
    const QString last = numbers.takeLast();
    return LoadText(2372).arg(numbers.join(QStringLiteral(", ")), last);
}

namespace {

// A reading that came for more than one event: the events that gave it
// (from 0, in order) and what asking again showed.
struct RepeatedReading {
    qint64 profile = 0;
    QString time;
    QList<qint64> events;
    RfRepeat::Check check = RfRepeat::Check::BothGaveIt;
};

// The repeats by reading: a reading that came for three events is one
// reading, named once.
QList<RepeatedReading> repeatedReadings(const QList<RfRepeat>& repeats) {
    QList<RepeatedReading> readings;
    QHash<qint64, qsizetype> byFirst;
    for (const RfRepeat& r : repeats) {
        auto at = byFirst.constFind(r.first);
        if (at == byFirst.constEnd()) {
            at = byFirst.insert(r.first, readings.size());
            readings.append({r.profile, r.time, {r.first}, RfRepeat::Check::BothGaveIt});
        }
        RepeatedReading& reading = readings[at.value()];
        if (!reading.events.contains(r.again)) reading.events.append(r.again);
        // The reading is as sure as its least sure repeat.
        if (r.check == RfRepeat::Check::NotBoth ||
            (r.check == RfRepeat::Check::NotAsked && reading.check != RfRepeat::Check::NotBoth))
            reading.check = r.check;
    }
    for (RepeatedReading& reading : readings)
        std::sort(reading.events.begin(), reading.events.end());
    return readings;
}

QString readingLine(const RepeatedReading& r) {
    int id = 2366;
    // Given again by each event: one of them may hold another reading the
    // station never gave (2365 for two events, 2425 for more).
    if (r.check == RfRepeat::Check::BothGaveIt) id = r.events.size() > 2 ? 2425 : 2365;
    if (r.check == RfRepeat::Check::NotBoth) id = 2367;
    return LoadText(id).arg(r.profile).arg(RfClockText(r.time), EventListText(r.events));
}

// The readings named in the box when they are few; else their count in the
// box, and the list in the details.
constexpr qsizetype kReadingsInBox = 5;

void addReadings(const QList<RfRepeat>& repeats, RfMessage& message) {
    const QList<RepeatedReading> readings = repeatedReadings(repeats);
    if (readings.isEmpty()) return;
    QStringList lines;
    for (const RepeatedReading& r : readings) lines << readingLine(r);
    if (readings.size() <= kReadingsInBox) {
        message.text += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        return;
    }
    message.text += QLatin1Char('\n') + LoadText(2373).arg(readings.size());
    message.details = lines.join(QLatin1Char('\n'));
}

}  // namespace

RfMessage DownloadIncompleteText(const RfEventDownload& d) {
    if (!d.countKnown()) return {LoadText(1301), {}};
    RfMessage message{LoadText(1300).arg(d.receivedCount()).arg(d.eventCount()), {}};
    if (d.skippedCount() > 0)
        message.text += QLatin1Char('\n') + LoadText(1951).arg(d.skippedCount());
    addReadings(d.repeats(), message);
    if (d.unaskedCopyOf() >= 0)
        message.text += QLatin1Char('\n') + LoadText(2371).arg(d.unaskedCopyOf() + 1);
    if (d.unaskedOther() || !d.repeats().isEmpty())
        message.text += QLatin1Char('\n') + LoadText(2350);
    return message;
}

RfMessage DownloadCancelledText(const RfEventDownload& d) {
    if (!d.countKnown()) return {LoadText(2423), {}};
    RfMessage message{d.cancelledAskingAgain()
                          ? LoadText(2421).arg(d.eventCount())
                          : LoadText(2420).arg(d.eventsRead()).arg(d.eventCount()),
                      {}};
    if (d.receivedCount() > 0) message.text += QLatin1Char('\n') + LoadText(2422);
    if (d.skippedCount() > 0)
        message.text += QLatin1Char('\n') + LoadText(1951).arg(d.skippedCount());
    addReadings(d.repeats(), message);
    if (d.unaskedCopyOf() >= 0)
        message.text += QLatin1Char('\n') + LoadText(2371).arg(d.unaskedCopyOf() + 1);
    // A reading that came for two events is named above; only a reply
    // nobody asked for puts the station out of turn.
    if (d.unaskedOther()) message.text += QLatin1Char('\n') + LoadText(2350);
    return message;
}

RfMessage RestsOnRepeatsText(const RfEventDownload& d) {
    RfMessage message;
    if (!d.lastDumpRestsOnRepeats()) return message;
    addReadings(d.repeats(), message);
    message.text = message.text.mid(1) + QLatin1Char('\n') + LoadText(2368);
    return message;
}

QString ReadingEventsStepText(qint64 n, qint64 count) {
    return LoadText(2424).arg(n).arg(count);
}

QString RecheckStepText(qsizetype n, qsizetype count) {
    return LoadText(2370).arg(n).arg(count);
}

RfMessage ClearAfterRepeatsNote(const QList<RfRepeat>& repeats) {
    const QList<RepeatedReading> readings = repeatedReadings(repeats);
    if (readings.isEmpty()) return {};
    QStringList lines;
    for (const RepeatedReading& r : readings) lines << readingLine(r);
    if (readings.size() <= kReadingsInBox)
        return {lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + LoadText(2379), {}};
    // Many: counted in the question, listed in its details.
    return {LoadText(2382).arg(readings.size()) + QLatin1Char('\n') + LoadText(2379),
            lines.join(QLatin1Char('\n'))};
}

qint64 RfEventCount(const QStringList& items) {
    return items.isEmpty() ? -1 : countOf(items.at(0));
}

RfClearCheck CheckBeforeClear(const RfDumpMark& dumped, const RfStationNow& now) {
    if (now.outOfStep) return RfClearCheck::OutOfStep;
    if (now.loggerId.trimmed().isEmpty() || now.count < 0) return RfClearCheck::Unanswered;
    if (now.loggerId.trimmed() != dumped.loggerId.trimmed()) return RfClearCheck::OtherLogger;
    if (now.count != dumped.count) return RfClearCheck::NewReadings;
    if (now.first != dumped.first || now.last != dumped.last) return RfClearCheck::OtherEvents;
    return RfClearCheck::Same;
}

QString ClearRefusedText(RfClearCheck check, const RfDumpMark& dumped, const RfStationNow& now) {
    switch (check) {
        case RfClearCheck::Same:
            return {};
        case RfClearCheck::Unanswered:
            return LoadText(2362);
        case RfClearCheck::OtherLogger:
            return LoadText(2361).arg(now.loggerId.trimmed(), dumped.loggerId.trimmed());
        case RfClearCheck::NewReadings:
            return LoadText(2360).arg(now.count).arg(dumped.count);
        case RfClearCheck::OtherEvents:
            return LoadText(2363).arg(dumped.count);
        case RfClearCheck::OutOfStep:
            return LoadText(2374);
    }
    return {};
}

}  // namespace tilm
