#include "rfdownload.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "commandqueue.h"
#include "eventrecord.h"
#include "mlstrings.h"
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

}  // namespace

RfEventDownload::RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent)
    : QObject(parent), tmrSubmit(new QTimer(this)), m_queue(queue), m_dataFolder(dataFolder) {
    tmrSubmit->setInterval(kPacingMs);
    tmrSubmit->setSingleShot(true);
    connect(tmrSubmit, &QTimer::timeout, this, &RfEventDownload::tmrSubmit_Timer);
    connect(&queue, &CommandQueue::batchFinished, this, &RfEventDownload::onBatchFinished);
}

RfEventDownload::~RfEventDownload() {
    writeAllPending();
}

void RfEventDownload::RequestEventCount() {
    tmrSubmit->stop();
    writeAllPending();
    m_downloading = true;
    m_awaiting = true;
    m_countKnown = false;
    m_complete = false;
    m_count = m_index = m_received = m_skipped = 0;
    m_written.clear();
    m_queue.ClearCommandQueue();
    m_queue.AddCommand(QStringLiteral("*LOAD?"));
    m_queue.SendCommands();
}

void RfEventDownload::StartDownload(const QStringList& items) {
    if (!m_downloading) return;  // a late count after the dump was given up
    m_awaiting = false;
    m_countKnown = true;
    m_count = m_index = 0;
    if (!items.isEmpty()) {
        bool numeric = false;
        const qint64 n = items.at(0).trimmed().toLongLong(&numeric);
        if (numeric && n > 0) m_count = n;
    }
    if (m_count > 0)
        tmrSubmit->start();
    else
        end(true);
}

void RfEventDownload::tmrSubmit_Timer() {
    if (!m_downloading) return;
    if (m_index < m_count) {
        m_queue.setStopNow(false);
        m_queue.AddCommand(QStringLiteral("*EVENT"), false, QString::number(m_index));
        ++m_index;
        m_awaiting = true;
        m_queue.SendCommands();
    } else {
        end(true);
    }
}

void RfEventDownload::UpdateFormLoad(const QStringList& items) {
    if (!m_downloading) return;  // cancelled or timed out: it stays stopped
    m_awaiting = false;
    if (items.size() > 1 && nonZeroReply(items.at(1))) {
        ++m_received;
        if (!AppendEventRecord(items)) {
            end(false);
            return;
        }
        tmrSubmit->start();
    } else {
        end(true);  // the station has no further events
    }
}

bool RfEventDownload::AppendEventRecord(const QStringList& items) {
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
    // The profile id names a file: 1 to 9 digits only.
    const QByteArrayView id = fields.profileId;
    bool digits = !id.isEmpty() && id.size() <= 9;
    qint64 profile = 0;
    for (char c : id) {
        digits = digits && c >= '0' && c <= '9';
        profile = profile * 10 + (c - '0');
    }
    if (!digits) {
        ++m_skipped;
        return true;
    }
    QByteArray& pending = m_pending[profile];
    AppendEventRecordLine(fields, pending);
    pending.append("\r\n");
    // The first event of a profile goes to its file at once: a file that
    // cannot be written stops the dump there.
    const bool first = !m_written.contains(profile);
    m_written.insert(profile);
    return (!first && pending.size() < kPendingBytes) || writePending(profile, pending);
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

void RfEventDownload::onBatchFinished() {
    // The batch ended with a request still unanswered: timeout or Cancel.
    if (m_downloading && m_awaiting) end(false);
}

void RfEventDownload::end(bool complete) {
    tmrSubmit->stop();
    // The readings files hold every event received before the dump ends.
    if (!writeAllPending()) complete = false;
    m_downloading = false;
    m_awaiting = false;
    m_complete = complete;
    emit finished(complete);
}

QString DownloadIncompleteText(const RfEventDownload& d) {
    if (!d.countKnown()) return LoadText(1301);
    return LoadText(1300).arg(d.receivedCount()).arg(d.eventCount());
}

}  // namespace tilm
