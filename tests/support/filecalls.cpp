/*
 * Forks the program and traces every one of its threads with ptrace, stopping each at system-call
 * entry and exit. Between the program's first and second SIGUSR2, the tracer counts the calls that
 * change disk contents and SIGKILLs the program on the chosen one. isFileCall sorts calls by
 * number. For descriptor calls, writesToFile resolves the descriptor through /proc so that pipes,
 * sockets, devices and the standard streams are not counted. The child's standard output goes to a
 * temporary file, which is read back once no traced thread is left.
 */
#include "filecalls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

namespace tilmtest {

namespace {

// Where the descriptor fd of the thread tid leads: a path for a file.
QByteArray descriptorTarget(pid_t tid, quint64 fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", int(tid),
                  static_cast<unsigned long long>(fd));
    char target[4096];
    // readlink adds no terminating NUL, so n gives the length; a failure or an empty link gives an
    // empty target, which writesToFile rejects.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

// A write to a file on a disk (not a pipe, a socket, a terminal or the
// standard streams).
bool writesToFile(pid_t tid, quint64 fd) {
    // Descriptors 0 to 2 are taken as the standard streams, whatever they point to.
    if (fd <= 2) return false;
    const QByteArray target = descriptorTarget(tid, fd);
    return target.startsWith('/') && !target.startsWith("/dev/") && !target.startsWith("/proc/") &&
           !target.startsWith("/memfd:");
}

bool opensForChange(quint64 flags) {
    // O_RDONLY is zero, so a read-only open is never counted.
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// Whether the call about to be made (number nr, arguments args) by the
// thread tid changes what is on the disk.
bool isFileCall(pid_t tid, quint64 nr, const __uint64_t* args) {
    switch (nr) {
#ifdef SYS_open
        case SYS_open:
            return opensForChange(args[1]);
#endif
#ifdef SYS_creat
        case SYS_creat:
            return true;
#endif
        case SYS_openat:
            // openat takes the folder descriptor first, so its flags are the third argument rather
            // than the second.
            return opensForChange(args[2]);
#ifdef SYS_openat2
        case SYS_openat2:
            // openat2 keeps its flags in a struct in the child's memory, which is not read here,
            // so every openat2 counts.
            return true;
#endif
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
#ifdef SYS_pwritev2
        case SYS_pwritev2:
#endif
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_ftruncate:
        case SYS_fallocate:
            // For these calls args[0] is the descriptor written, flushed or resized.
            return writesToFile(tid, args[0]);
        case SYS_truncate:
#ifdef SYS_rename
        case SYS_rename:
#endif
        case SYS_renameat:
#ifdef SYS_renameat2
        case SYS_renameat2:
#endif
#ifdef SYS_link
        case SYS_link:
#endif
        case SYS_linkat:
#ifdef SYS_symlink
        case SYS_symlink:
#endif
        case SYS_symlinkat:
#ifdef SYS_unlink
        case SYS_unlink:
#endif
        case SYS_unlinkat:
#ifdef SYS_mkdir
        case SYS_mkdir:
#endif
        case SYS_mkdirat:
#ifdef SYS_rmdir
        case SYS_rmdir:
#endif
#ifdef SYS_chmod
        case SYS_chmod:
#endif
        case SYS_fchmodat:
            // These calls take paths, not descriptors, so they count whatever they name.
            return true;
        case SYS_fchmod:
            return writesToFile(tid, args[0]);
        default:
            return false;
    }
}

}  // namespace

TracedRun RunKillingAtFileCall(const QString& program, const QStringList& arguments, int killAt) {
    TracedRun run;
    QTemporaryFile output;
    if (!output.open()) {
        run.why = QStringLiteral("no file for its output");
        return run;
    }
    // The argument bytes are built before fork, so the child only points into them and allocates
    // nothing before execv.
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& a : arguments) argumentBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        run.why = QString::fromLocal8Bit(std::strerror(errno));
        return run;
    }
    if (child == 0) {
        ::dup2(output.handle(), 1);
        // A group of its own: the waits below are for its threads only.
        ::setpgid(0, 0);
        // Exit code 126 means tracing was refused and 127 means execv failed; the raised SIGSTOP
        // holds the child until the parent has set its options.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::raise(SIGSTOP);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::setpgid(child, child);
    if (::waitpid(child, &status, __WALL) != child || !WIFSTOPPED(status)) {
        run.why = QStringLiteral("the program could not be traced");
        return run;
    }
    // TRACESYSGOOD sets bit 0x80 on system-call stops, TRACECLONE follows new threads, and
    // EXITKILL kills the program if this tracer dies.
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC |
                     PTRACE_O_EXITKILL) != 0) {
        run.why = QString::fromLocal8Bit(std::strerror(errno));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return run;
    }
    run.traced = true;
    enum class Phase { Before, Counting, After } phase = Phase::Before;
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    for (;;) {
        // __WALL also waits for cloned threads; ECHILD ends the loop once none of the group is
        // left.
        const pid_t tid = ::waitpid(-child, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR) continue;
            break;  // no thread of it is left
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            // Only a normal exit of the main thread sets exitCode, so a killed run keeps -1.
            if (tid == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const int signal = WSTOPSIG(status);
        int deliver = 0;
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            // Each call stops twice; the op check counts only the entry, so the kill lands before
            // the call runs.
            if (phase == Phase::Counting && !run.killed &&
                ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY &&
                isFileCall(tid, info.entry.nr, info.entry.args)) {
                ++run.fileCalls;
                // Counting starts at 1, so killAt 0 never matches and the program runs to its end.
                if (run.fileCalls == killAt) {
                    // Dead before the call is made: the call never happens.
                    ::kill(child, SIGKILL);
                    run.killed = true;
                }
            }
        } else if ((status >> 16) != 0 || signal == SIGSTOP) {
            // An event (a new thread, the exec) or a new thread's first stop.
        } else if (signal == SIGUSR2) {
            // The tracer swallows SIGUSR2, because deliver stays 0. A third SIGUSR2 leaves the
            // phase at After.
            phase = phase == Phase::Before ? Phase::Counting : Phase::After;
        } else {
            // Any other signal is passed on to the thread that stopped.
            deliver = signal;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(intptr_t(deliver)));
    }
    // The child's writes moved the shared file offset, so reading needs a rewind.
    output.seek(0);
    run.output = output.readAll();
    return run;
}

}  // namespace tilmtest
