/*
 * Creates file-system faults for tests. A seccomp filter on a throwaway thread makes rename and
 * link calls fail with chosen errno values. Guards set the immutable or append-only attribute of a
 * file or folder and clear it when destroyed. A size-limited tmpfs mount can be remounted
 * read-only and filled down to a chosen free space. Each guard records whether its set-up
 * succeeded, so its destructor undoes only what was done.
 */
#include "filesystemfaults.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace tilmtest {

namespace {

#if defined(__x86_64__)
constexpr quint32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr quint32 kArch = AUDIT_ARCH_AARCH64;
#else
// An unknown architecture leaves kArch at 0, and refuseOnThisThread then installs nothing.
constexpr quint32 kArch = 0;
#endif

// The system calls that rename a file or give it another name.
std::vector<std::pair<long, int>> refusedCalls(const RenameRefusal& refusal) {
    // The #ifdef guards leave out calls an architecture lacks; aarch64, for example, has no rename
    // or link.
    std::vector<std::pair<long, int>> calls;
#ifdef __NR_rename
    calls.emplace_back(__NR_rename, refusal.rename);
#endif
#ifdef __NR_renameat
    calls.emplace_back(__NR_renameat, refusal.rename);
#endif
    calls.emplace_back(__NR_renameat2, refusal.rename);
#ifdef __NR_link
    calls.emplace_back(__NR_link, refusal.link);
#endif
    calls.emplace_back(__NR_linkat, refusal.link);
    return calls;
}

// Makes the system answer those calls of the calling thread with their
// errno from now on; false when it cannot.
bool refuseOnThisThread(const RenameRefusal& refusal) {
    if (kArch == 0) return false;
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // Jumps over the ALLOW when the call comes from the native architecture; calls from any other
    // architecture are let through unchanged.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const auto& [call, error] : refusedCalls(refusal)) {
        // An errno of 0 adds no rule, so with rename set to EXDEV and link set to 0, only renames
        // fail.
        if (error == 0) continue;
        // On a match, falls through to the return below; otherwise skips it and tests the next
        // call.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, 1));
        program.push_back(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog fprog{};
    fprog.len = static_cast<unsigned short>(program.size());
    fprog.filter = program.data();
    // Only for this thread: no flag asks to spread the filter to the others.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

// Sets or clears an attribute (FS_IMMUTABLE_FL, FS_APPEND_FL) of a file or
// folder.
bool setAttribute(const QString& path, int attribute, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Read-modify-write keeps the file's other attribute flags.
        flags = on ? (flags | attribute) : (flags & ~attribute);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool setImmutable(const QString& path, bool on) {
    return setAttribute(path, FS_IMMUTABLE_FL, on);
}

const char kFiller[] = "/.filler";

}  // namespace

bool RunWithRenamesRefused(const RenameRefusal& refusal, const std::function<void()>& fn) {
    bool filtered = false;
    std::exception_ptr thrown;
    // A seccomp filter cannot be removed, so it goes on a thread that ends here, leaving the
    // caller's thread unfiltered.
    std::thread worker([&] {
        filtered = refuseOnThisThread(refusal);
        if (!filtered) return;
        try {
            fn();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    worker.join();
    // An exception from fn is caught on the worker and rethrown on the caller's thread.
    if (thrown) std::rethrow_exception(thrown);
    // False means the filter was not installed and fn never ran.
    return filtered;
}

ImmutableFile::ImmutableFile(const QString& path) : m_path(path) {
    m_set = setImmutable(path, true);
}

ImmutableFile::~ImmutableFile() {
    clear();
}

void ImmutableFile::clear() {
    if (m_set) setImmutable(m_path, false);
    // Clearing m_set makes a second clear(), or the destructor after clear(), do nothing.
    m_set = false;
}

AppendOnlyFolder::AppendOnlyFolder(const QString& path) : m_path(path) {
    m_set = setAttribute(path, FS_APPEND_FL, true);
}

AppendOnlyFolder::~AppendOnlyFolder() {
    if (m_set) setAttribute(m_path, FS_APPEND_FL, false);
}

SmallDisk::SmallDisk(const QString& path, qint64 bytes)
    : m_path(path), m_options("size=" + QByteArray::number(bytes) + ",mode=0700") {
    m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        m_options.constData()) == 0;
    if (!m_mounted) m_why = QString::fromLocal8Bit(std::strerror(errno));
}

bool SmallDisk::setReadOnly(bool readOnly) {
    // The remount repeats the original options, so the size and mode stay the same.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return m_mounted && ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", flags,
                                m_options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while files on the mount are still open.
    if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(m_path).constData(), &st) != 0) return -1;
    // Free bytes are the blocks available to unprivileged users times the fragment size; -1
    // reports a statvfs failure.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallDisk::fill(qint64 leave) {
    QFile filler(m_path + QLatin1String(kFiller));
    if (!filler.open(QIODevice::Append)) return false;
    const QByteArray block(4096, 'f');
    // Writes 4096-byte blocks, so free space can end up to a block below leave; a failed write or
    // flush on a full disk stops the loop.
    while (freeBytes() > leave)
        if (filler.write(block) != block.size() || !filler.flush()) break;
    // The fill succeeds only if free space was readable and is at or below leave.
    return freeBytes() >= 0 && freeBytes() <= leave;
}

void SmallDisk::freeSpace() {
    QFile::remove(m_path + QLatin1String(kFiller));
}

}  // namespace tilmtest
