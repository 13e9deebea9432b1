// Takes the program folder's lock as the program's start does, once a round,
// so that tests can start copies at the same instant:
//
//   lock_taker <barrier>
//
// It makes the program folder (TILMARVEX_HOME) as the start does, then each
// round waits for one byte from the FIFO at barrier (every copy reads the
// same one, so one write releases them all at once; "-" starts at once),
// takes the lock (TakeProgramLock) and prints what came of it on one line:
// "taken", "other" (the start ends without a word), "failed" or "refused",
// each followed by the reason when there is one. A line on its standard
// input ends the round: the lock is given back, and it prints "ready". The
// end of its input ends it, also while it waits.
//
// LOCK_TAKER_STOP=flock or LOCK_TAKER_STOP=write stops it (SIGSTOP) just
// before the lock locks the file it has made, or writes its id into it:
// a copy stopped between making its lock and writing its id. SIGCONT lets
// it go on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLockFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mlstrings.h"
#include "programfolder.h"

namespace {

const char* g_stopBefore = nullptr;

// The lock file this copy made: the lock opens it for reading and writing
// (its removal of a stale one, for writing only).
bool isProgramLock(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    const char* name = std::strrchr(target, '/');
    return name && std::strcmp(name + 1, "tilmarvex.lock") == 0;
}

void stopBefore(const char* call, int fd) {
    if (g_stopBefore && std::strcmp(g_stopBefore, call) == 0 && isProgramLock(fd)) {
        g_stopBefore = nullptr;
        ::raise(SIGSTOP);
    }
}

}  // namespace

// The lock calls these from its library; this program's own take their place.
extern "C" int flock(int fd, int operation) noexcept {
    stopBefore("flock", fd);
    return int(::syscall(SYS_flock, fd, operation));
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    stopBefore("write", fd);
    return ::syscall(SYS_write, fd, data, size);
}

int main(int argc, char** argv) {
    g_stopBefore = std::getenv("LOCK_TAKER_STOP");
    umask(077);
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    tilm::InitStrings();
    // The start as far as the lock, made once: each round takes the lock.
    const tilm::LanguageChoice language = tilm::ReadLanguageChoice();
    tilm::SetCurrentLanguage(language.languageId, language.languageName);
    if (!tilm::EnsureProgramFolders()) return 2;
    int barrier = -1;
    if (std::strcmp(argv[1], "-") != 0) {
        barrier = ::open(argv[1], O_RDWR | O_CLOEXEC);
        if (barrier < 0) return 2;
    }
    for (;;) {
        if (barrier >= 0) {
            // The barrier's byte, or the end of its input.
            pollfd waits[] = {{barrier, POLLIN, 0}, {0, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 1 || waits[1].revents != 0) return 0;
            unsigned char late = 0;
            if (::read(barrier, &late, 1) != 1) return 2;
            // The byte's value: how many microseconds after the release
            // this copy starts, so that rounds can sweep the moments at
            // which two starts meet.
            timespec from{}, now{};
            ::clock_gettime(CLOCK_MONOTONIC, &from);
            do {
                ::clock_gettime(CLOCK_MONOTONIC, &now);
            } while ((now.tv_sec - from.tv_sec) * 1000000 + (now.tv_nsec - from.tv_nsec) / 1000 <
                     late);
        }
        {
            QLockFile lock(tilm::ProgramFolder() + QStringLiteral("/tilmarvex.lock"));
            QString reason;
            QByteArray said;
            switch (tilm::TakeProgramLock(lock, &reason)) {
                case tilm::ProgramLock::Taken:
                    said = "taken";
                    break;
                case tilm::ProgramLock::OtherInstance:
                    said = "other";
                    break;
                case tilm::ProgramLock::Failed:
                    said = "failed";
                    break;
                case tilm::ProgramLock::Refused:
                    said = "refused";
                    break;
            }
            if (!reason.isEmpty()) said += ' ' + reason.toUtf8().replace('\n', ' ');
            std::printf("%s\n", said.constData());
            std::fflush(stdout);
            int c = 0;
            while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            }
            if (c == EOF) return 0;
        }
        std::printf("ready\n");
        std::fflush(stdout);
    }
}
