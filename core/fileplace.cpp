#include "fileplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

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
