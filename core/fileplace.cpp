#include "fileplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "mlstrings.h"
#include "sqlitedb.h"

namespace tilm {

namespace {
std::function<void(const QString&)> g_syncObserver;
}  // namespace

bool SyncFileDescriptor(int fd, const QString& path) {
    if (g_syncObserver) g_syncObserver(path);
    return ::fsync(fd) == 0;
}

bool SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool synced = SyncFileDescriptor(fd, path);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool SyncFolder(const QString& path) {
    return SyncFile(path) || errno == EINVAL || errno == ENOTSUP;
}

void SetFileSyncObserverForTesting(std::function<void(const QString& path)> observer) {
    g_syncObserver = std::move(observer);
}

bool SystemRename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool RenameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Only a file system that cannot keep a name from being replaced says
    // so; any other answer is its refusal of the rename itself.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(source.constData(), target.constData()) != 0) return false;
    if (::unlink(source.constData()) == 0) return true;
    const int refused = errno;
    ::unlink(target.constData());
    errno = refused;
    return false;
}

int CopyToNewFile(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    const std::unique_ptr<char[]> buffer(new char[1 << 16]);
    while (error == 0) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 16);
        if (n < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer.get() + done, size_t(n - done));
            if (w >= 0)
                done += w;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && !SyncFileDescriptor(out, to)) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) ::unlink(QFile::encodeName(to).constData());
    return error;
}

QString TemporaryNameBeside(const QString& path) {
    const QFileInfo fi(path);
    const QString random = QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16,
                                                    16, QLatin1Char('0'));
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
           QStringLiteral(".tilmarvex-") + random + QStringLiteral(".part");
}

bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

QString DiskFullText(const QString& file) {
    return LoadText(1909).arg(file);
}

int RenameIntoPlace(const QString& from, const QString& to, FolderSync sync, RenameFunction rename,
                    const ReplacementCheck& check) {
    {
        const ReplacementGuard guard(to);
        if (check && !check(guard)) return ECANCELED;
        errno = 0;
        if (!rename(from, to)) return errno != 0 ? errno : EIO;
    }
    if (sync == FolderSync::AfterRename && !SyncFolder(QFileInfo(to).absolutePath()))
        return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace tilm
