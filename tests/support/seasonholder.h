#pragma once

// Another process that has a season file open (tests/support/season_holder).

#include <QProcess>
#include <QString>

namespace tilmtest {

class SeasonHolder {
  public:
    enum class Mode { Read, Exclusive, Write, Commit, Wal };

    SeasonHolder() = default;
    ~SeasonHolder();
    SeasonHolder(const SeasonHolder&) = delete;
    SeasonHolder& operator=(const SeasonHolder&) = delete;

    // Starts the process on the file at path; true once it holds the file.
    // Write runs sql in a transaction that reaches the file and stays open.
    // Commit runs sql in a write transaction and commits on its own, or,
    // with untilTold, keeps the file locked for writing until committed().
    // Wal puts the file in write-ahead-log mode, commits sql into the log
    // and keeps the file open: release() closes it (the log moves into the
    // file), kill() leaves the log and its index beside the file.
    bool hold(Mode mode, const QString& path, const QString& sql = QString(),
              bool untilTold = false);
    // Commit: lets a process held until told commit, and waits for it to
    // end; true when its change was committed.
    bool committed();
    // Ends the read or the lock and waits for the process to end.
    void release();
    // Kills the process where it stands (a writer stopped part way).
    void kill();

  private:
    QProcess m_process;
    QByteArray m_said;  // what it said after "holding"
    bool m_untilTold = false;
};

}  // namespace tilmtest
