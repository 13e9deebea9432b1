#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <vector>

#include "programfolder.h"
#include "testenv.h"

using tilmtest::EnvTest;

// A second start while the program runs shows nothing, ends at once and
// changes no file or setting.
TEST_F(EnvTest, SecondInstanceEndsSilently) {
    QDir().mkpath(env.home());
    QLockFile running(env.path(QStringLiteral("tilmarvex.lock")));
    ASSERT_TRUE(running.tryLock(0));
    const QStringList before = QDir(env.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QProcess second;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("TILMARVEX_HOME"), env.home());
    pe.insert(QStringLiteral("XDG_CONFIG_HOME"), env.config());
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(pe);
    second.start(QStringLiteral(TILMARVEX_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QDir(env.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QStringList after = QDir(env.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Only the program's folders may have been made; no season file, no template.
    for (const QString& name : after)
        EXPECT_FALSE(name.endsWith(QLatin1String(".mdb"))) << name.toStdString();
    // The folders it made are the user's alone.
    for (const char* folder : {"Backup", "data", "data/Rivasonde"})
        EXPECT_EQ(QFileInfo(env.path(QString::fromLatin1(folder))).permissions().toInt() & 0x77, 0)
            << folder;
}

// Only a running copy keeps the program's lock; a lock file that names no
// running copy is taken over, and a folder where no lock can be written fails
// with a reason.
TEST_F(EnvTest, OnlyARunningCopyKeepsTheLock) {
    struct Case {
        const char* name;
        QByteArray content;  // of an existing lock file; null: held by a live QLockFile
        bool folderIsAFile;
        tilm::ProgramLock expected;
    } cases[] = {
        {"no lock file", QByteArray(), false, tilm::ProgramLock::Taken},
        {"empty lock file", QByteArray(""), false, tilm::ProgramLock::Taken},
        {"garbled lock file", QByteArray("garbage\n\x01\x02"), false, tilm::ProgramLock::Taken},
        {"copy that no longer runs",
         "999999999\ntilmarvex\n" + QSysInfo::machineHostName().toUtf8() + "\n", false,
         tilm::ProgramLock::Taken},
        {"folder that is a plain file", QByteArray(), true, tilm::ProgramLock::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = env.path(QString::fromLatin1(c.name).replace(' ', '_'));
        if (c.folderIsAFile) {
            QFile plain(folder);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString path = folder + QStringLiteral("/tilmarvex.lock");
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QLockFile lock(path);
        QString reason;
        EXPECT_EQ(tilm::TakeProgramLock(lock, &reason), c.expected);
        EXPECT_EQ(reason.isEmpty(), c.expected != tilm::ProgramLock::Failed);
    }
    // A lock held by a running copy (here: this process) stays with it.
    QLockFile running(env.path(QStringLiteral("held.lock")));
    ASSERT_TRUE(running.tryLock(0));
    QLockFile second(env.path(QStringLiteral("held.lock")));
    QString reason;
    EXPECT_EQ(tilm::TakeProgramLock(second, &reason), tilm::ProgramLock::OtherInstance);
}

namespace {

// A copy of the program's start as far as its lock (tests/support/
// lock_taker), talked to through its standard input and output.
class LockTaker {
  public:
    // barrier: the FIFO whose byte starts each round ("-": start at once);
    // stopBefore: "flock" or "write" stops it there (see lock_taker).
    explicit LockTaker(const QString& barrier, const char* stopBefore = nullptr) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<QByteArray> vars;
        for (char** e = environ; *e; ++e)
            if (!QByteArray(*e).startsWith("LOCK_TAKER_STOP=")) vars.emplace_back(*e);
        if (stopBefore) vars.push_back(QByteArray("LOCK_TAKER_STOP=") + stopBefore);
        std::vector<char*> envp;
        for (QByteArray& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        QByteArray program(LOCK_TAKER), place = QFile::encodeName(barrier);
        char* argv[] = {program.data(), place.data(), nullptr};
        if (posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~LockTaker() {
        ::close(m_in);  // its end: the lock goes with it
        if (m_pid > 0) {
            ::kill(m_pid, SIGCONT);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        ::close(m_out);
    }
    LockTaker(const LockTaker&) = delete;
    LockTaker& operator=(const LockTaker&) = delete;

    pid_t pid() const { return m_pid; }
    // Its next line; empty when it ended or said nothing for a minute.
    QByteArray line() {
        QByteArray text;
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 60000) != 1) return QByteArray();
            char c = 0;
            if (::read(m_out, &c, 1) != 1) return QByteArray();
            if (c == '\n') return text;
            text += c;
        }
    }
    // Ends its round.
    void next() { EXPECT_EQ(::write(m_in, "\n", 1), 1); }

  private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
};

qint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

}  // namespace

// Two starts released at the same instant, over a lock file that no running
// copy holds: an empty one (a power cut while a start wrote it) and one
// naming a copy that ended. Every time exactly one takes the lock, and the
// other ends without a word. One of the two starts up to 31 microseconds
// after the release, a little later each round, so that the rounds meet at
// many moments of each other's work.
TEST_F(EnvTest, TwoStartsAtOnceNeverBothTakeTheLock) {
    QTemporaryDir place;
    const QString barrier = place.filePath(QStringLiteral("barrier"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(barrier).constData(), 0600), 0);
    const int release = ::open(QFile::encodeName(barrier).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(release, 0);
    // A copy that ended.
    pid_t ended = -1;
    char trueProgram[] = "/bin/true";
    char* trueArgv[] = {trueProgram, nullptr};
    ASSERT_EQ(posix_spawn(&ended, trueProgram, nullptr, nullptr, trueArgv, environ), 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const QByteArray endedLock =
        QByteArray::number(ended) + "\ntilmarvex\n" + QSysInfo::machineHostName().toUtf8() + '\n' +
        QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';

    LockTaker first(barrier), second(barrier);
    ASSERT_GT(first.pid(), 0);
    ASSERT_GT(second.pid(), 0);
    const QString lockFile = env.path(QStringLiteral("tilmarvex.lock"));
    const int trials = 200;
    for (const QByteArray& left : {QByteArray(""), endedLock}) {
        SCOPED_TRACE(left.isEmpty() ? "an empty lock file" : "the lock of a copy that ended");
        int bothTook = 0, noneTook = 0, refused = 0;
        QByteArrayList odd;
        for (int trial = 0; trial < trials; ++trial) {
            QFile::remove(lockFile);
            {
                QFile f(lockFile);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(left), left.size());
            }
            const char late[] = {0, char(trial % 32)};
            ASSERT_EQ(::write(release, late, 2), 2);
            const QByteArrayList said = {first.line(), second.line()};
            const int took = int(said.count("taken"));
            if (took == 2) ++bothTook;
            if (took == 0) ++noneTook;
            for (const QByteArray& s : said) {
                if (s.startsWith("failed") || s.startsWith("refused")) ++refused;
                if (s != "taken" && s != "other" && !odd.contains(s)) odd << s;
            }
            first.next();
            second.next();
            ASSERT_EQ(first.line(), "ready");
            ASSERT_EQ(second.line(), "ready");
        }
        EXPECT_EQ(bothTook, 0) << "both took the lock in " << bothTook << " of " << trials;
        EXPECT_EQ(noneTook, 0) << "neither took the lock in " << noneTook << " of " << trials;
        EXPECT_EQ(refused, 0) << "a start failed with a message in " << refused << " of " << trials;
        EXPECT_TRUE(odd.isEmpty()) << odd.join(" | ").toStdString();
    }
    ::close(release);
}

// A copy stopped after it made its lock file and before it wrote its id in
// it (before it locked the file, or after), whether the folder held no lock
// file, an empty one or one of a copy that ended: it keeps its lock. A
// second start ends without a word and leaves the file as it is, and the
// first goes on with the lock once it runs again.
TEST_F(EnvTest, ACopyStoppedBeforeItWroteItsIdKeepsTheLock) {
    const QString lockFile = env.path(QStringLiteral("tilmarvex.lock"));
    const QByteArray endedLock = "999999999\ntilmarvex\n" + QSysInfo::machineHostName().toUtf8() +
                                 '\n' + QSysInfo::machineUniqueId() + '\n' +
                                 QSysInfo::bootUniqueId() + '\n';
    for (const QByteArray& left : {QByteArray(), QByteArray(""), endedLock}) {
        for (const char* stop : {"flock", "write"}) {
            SCOPED_TRACE(std::string(left.isNull()    ? "no lock file"
                                     : left.isEmpty() ? "an empty lock file"
                                                      : "the lock of a copy that ended") +
                         ", stopped before " + stop);
            QFile::remove(lockFile);
            if (!left.isNull()) {
                QFile f(lockFile);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(left), left.size());
            }
            LockTaker first(QStringLiteral("-"), stop);
            ASSERT_GT(first.pid(), 0);
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, id_t(first.pid()), &info, WSTOPPED | WNOWAIT), 0);
            ASSERT_EQ(info.si_code, CLD_STOPPED);
            ASSERT_TRUE(QFileInfo::exists(lockFile));
            ASSERT_EQ(QFileInfo(lockFile).size(), 0);
            const qint64 made = inodeOf(lockFile);

            {
                QLockFile lock(lockFile);
                const tilm::ProgramFolderStart second = tilm::OpenProgramFolder(lock);
                EXPECT_EQ(second.outcome, tilm::ProgramFolderStart::Outcome::OtherInstance);
                EXPECT_TRUE(second.message.isEmpty()) << second.message.toStdString();
            }
            EXPECT_EQ(inodeOf(lockFile), made);

            ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
            EXPECT_EQ(first.line(), "taken");
            qint64 holder = 0;
            EXPECT_TRUE(QLockFile(lockFile).getLockInfo(&holder, nullptr, nullptr));
            EXPECT_EQ(holder, qint64(first.pid()));
            EXPECT_EQ(inodeOf(lockFile), made);
        }
    }
}
