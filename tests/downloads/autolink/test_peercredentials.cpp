// The utility link accepts only a peer running as the same user. A peer of
// another user is made by listening on a socket after switching a forked
// child to the "nobody" user, which needs root; without root those rows are
// skipped.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "mlstrings.h"
#include "testenv.h"
#include "utilitylink.h"

using namespace tilm;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

// A Unix socket bound at path that listens as another user: the credentials
// a client sees are those in effect when the listener called listen().
class ForeignListener {
  public:
    ForeignListener(const QByteArray& path, uid_t uid) : m_path(path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd < 0 || size_t(path.size()) >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        int ready[2], hold[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(hold) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only this thread exists in the child: the raw calls change its user.
            ::close(ready[0]);
            ::close(hold[1]);
            const bool switched =
                ::syscall(SYS_setgid, uid) == 0 && ::syscall(SYS_setuid, uid) == 0;
            const char status = switched && ::listen(m_fd, 4) == 0 ? 'y' : 'n';
            if (::write(ready[1], &status, 1) != 1) ::_exit(1);
            char c;
            while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char status = 'n';
        m_listening = m_child > 0 && ::read(ready[0], &status, 1) == 1 && status == 'y';
        ::close(ready[0]);
    }
    ~ForeignListener() {
        if (m_hold >= 0) ::close(m_hold);  // the child ends
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
        if (m_fd >= 0) ::close(m_fd);
        ::unlink(m_path.constData());
    }
    bool listening() const { return m_listening; }

  private:
    QByteArray m_path;
    int m_fd = -1;
    int m_hold = -1;
    pid_t m_child = -1;
    bool m_listening = false;
};

// A client socket connected to path; -1 when it cannot connect.
int ConnectTo(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(PeerCredentials, OnlyAPeerOfTheSameUserIsAccepted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case {
        const char* name;
        bool needsRoot;
        std::function<int()> open;  // the descriptor to judge, -1 for none
        bool accepted;
    };
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const QByteArray foreignPath = dir.path().toLocal8Bit() + "/other";
    std::unique_ptr<ForeignListener> foreign;

    const Case cases[] = {
        {"own user", false, [&] { return pair[0]; }, true},
        {"not a socket", false, [&] { return pipeEnds[0]; }, false},
        {"no descriptor", false, [] { return -1; }, false},
        {"another user", true,
         [&] {
             foreign = std::make_unique<ForeignListener>(foreignPath, kOtherUser);
             return foreign->listening() ? ConnectTo(foreignPath) : -1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0) {
            std::printf("skipped \"%s\": only root can listen as another user\n", c.name);
            continue;
        }
        const int fd = c.open();
        if (c.needsRoot) ASSERT_GE(fd, 0) << "no socket of another user";
        EXPECT_EQ(PeerIsSameUser(fd), c.accepted);
        if (c.needsRoot) ::close(fd);
    }
    for (int fd : {pair[0], pair[1], pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

// The whole link: a utility endpoint served by another user gets none of the
// texts, and the refusal is reported.
TEST(PeerCredentials, TheLinkRefusesAUtilityOfAnotherUser) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    tilmtest::TestEnv env;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    UtilityLink::SetRetryTimings(20, 2000);
    {
        const QString title = QStringLiteral("Ranch Systems Auto");
        const QString endpoint = UtilityEndpoint(title);
        ASSERT_FALSE(endpoint.isEmpty());
        ForeignListener foreign(endpoint.toLocal8Bit(), kOtherUser);
        ASSERT_TRUE(foreign.listening());

        UtilityLink link(kRanchKind, title);
        QSignalSpy failed(&link, &UtilityLink::failed);
        link.send(QStringLiteral("ReplyTitle:Tilmarvex"));
        link.send(QStringLiteral("DBName:/x/2024.mdb"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 5000));
        EXPECT_EQ(failed.at(0).at(0).toString(), LoadText(1603));
        EXPECT_FALSE(link.isConnected());
        EXPECT_EQ(link.pendingCount(), 0);
    }
    UtilityLink::SetRetryTimings(250, 30000);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}
