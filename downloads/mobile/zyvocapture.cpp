/*
 * Records bursts of bytes from the logger's port into a temporary file and, once the line stays
 * quiet, renames that file to the day's next numbered capture. receive() opens the file on the
 * first non-empty bytes and restarts the single-shot quiet timer on each arrival. The timer's
 * timeout calls finish(), which closes the file and emits captureSaved or captureFailed.
 */
#include "zyvocapture.h"

#include <QDir>
#include <QRegularExpression>

#include "clock.h"
#include "mlstrings.h"

namespace tilm {

QString NextCaptureName(const QStringList& names, const QDate& day) {
    const QString prefix = day.toString(QStringLiteral("yyMMdd"));
    const QRegularExpression pattern(QStringLiteral("^%1(\\d{1,9})\\.DAT$").arg(prefix),
                                     QRegularExpression::CaseInsensitiveOption);
    qint64 last = 0;
    for (const QString& name : names) {
        const auto m = pattern.match(name);
        if (m.hasMatch()) last = std::max(last, m.captured(1).toLongLong());
    }
    // The number is padded to two digits: with no earlier capture the result is "01", a highest of
    // 7 gives "08", and 99 gives "100".
    return prefix + QStringLiteral("%1").arg(last + 1, 2, 10, QLatin1Char('0')) +
           QStringLiteral(".DAT");
}

ZyvoCapture::ZyvoCapture(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_folder(dataFolder) {
    m_quiet.setSingleShot(true);
    // A pause a little short of a second does not end a capture.
    m_quiet.setTimerType(Qt::PreciseTimer);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &ZyvoCapture::finish);
}

ZyvoCapture::~ZyvoCapture() {
    // A capture cut short by the end of the program is saved all the same.
    if (m_capturing) finish();
}

QString ZyvoCapture::temporaryPath() const {
    return m_folder + QStringLiteral("/tmpzyvo.dat");
}

void ZyvoCapture::receive(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (!m_capturing) {
        m_capturing = true;
        m_writeFailed = false;
        m_file.setFileName(temporaryPath());
        // A file that cannot be opened still starts the capture, so the incoming bytes are
        // swallowed and finish reports captureFailed.
        m_writeFailed = !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        emit captureStarted();
    }
    if (!m_writeFailed) m_writeFailed = m_file.write(bytes) != bytes.size();
    m_quiet.start();
}

void ZyvoCapture::finish() {
    m_quiet.stop();
    m_capturing = false;
    const bool flushed = !m_file.isOpen() || m_file.flush();
    m_file.close();
    if (m_writeFailed || !flushed) {
        emit captureFailed(LoadText(1401).arg(QDir::toNativeSeparators(temporaryPath())));
        return;
    }
    // Never replaces a file: a name taken meanwhile moves on to the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = NextCaptureName(QDir(m_folder).entryList(QDir::Files), Today());
        const QString target = m_folder + QLatin1Char('/') + name;
        if (QFile::exists(target)) continue;
        if (QFile::rename(temporaryPath(), target)) {
            emit captureSaved(target);
            return;
        }
        // If the rename failed while the target is still absent, a retry would fail the same way,
        // so the loop ends with failure; a target that appeared meanwhile gets the next name
        // instead.
        if (!QFile::exists(target)) break;
    }
    emit captureFailed(LoadText(1401).arg(QDir::toNativeSeparators(temporaryPath())));
}

}  // namespace tilm
