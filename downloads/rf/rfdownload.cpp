#include "rfdownload.h"

#include <QDir>
#include <QFile>

#include "commandqueue.h"
#include "eventrecord.h"
#include "mlstrings.h"
#include "rfgroups.h"

namespace tilm {

RfEventDownload::RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent)
    : QObject(parent), tmrSubmit(new QTimer(this)), m_queue(queue), m_dataFolder(dataFolder) {
    tmrSubmit->setInterval(kPacingMs);
    tmrSubmit->setSingleShot(true);
    connect(tmrSubmit, &QTimer::timeout, this, &RfEventDownload::tmrSubmit_Timer);
    connect(&queue, &CommandQueue::batchFinished, this, &RfEventDownload::onBatchFinished);
}

void RfEventDownload::RequestEventCount() {
    tmrSubmit->stop();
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
    if (items.size() > 1 && ReplyNumber(items.at(1)) != 0) {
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
    QString text = items.join(QLatin1Char(','));
    for (QChar c : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('@'), QLatin1Char('#')})
        text.remove(c);
    const QByteArray record = text.toLatin1();
    const EventFields fields = SplitEventRecord(record);
    // The profile id names a file: 1 to 9 digits only.
    const QByteArrayView id = fields.profileId;
    bool digits = !id.isEmpty() && id.size() <= 9;
    for (char c : id) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        ++m_skipped;
        return true;
    }
    QByteArray line = DecodeEventRecord(fields);
    line.append("\r\n");
    const qint64 profile = QByteArray(id.data(), id.size()).toLongLong();
    QDir().mkpath(m_dataFolder);
    QFile file(m_dataFolder + QLatin1Char('/') + QString::number(profile) + QStringLiteral(".csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush())
        return false;
    m_written.insert(profile);
    return true;
}

void RfEventDownload::onBatchFinished() {
    // The batch ended with a request still unanswered: timeout or Cancel.
    if (m_downloading && m_awaiting) end(false);
}

void RfEventDownload::end(bool complete) {
    tmrSubmit->stop();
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
