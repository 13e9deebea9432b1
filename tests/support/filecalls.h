#pragma once

// A program killed at one of its file calls, as a kill -9 or a power cut
// would stop it: the program runs under the system's tracer (ptrace), which
// counts the calls that change what is on the disk (making, writing,
// flushing, renaming, linking and removing files and folders) and kills the
// program as it makes the chosen one, before the system carries it out.
// Counting begins when the program raises SIGUSR2 and ends when it raises it
// again; the program ignores SIGUSR2 itself.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tilmtest {

struct TracedRun {
    // False where the system cannot trace a program (why says why); the
    // program did not run.
    bool traced = false;
    QString why;
    // The file calls counted, up to the kill or the end of counting.
    int fileCalls = 0;
    bool killed = false;
    // The status it ended with when it ended by itself, else -1.
    int exitCode = -1;
    // What it wrote to its standard output.
    QByteArray output;
};

// Runs program with arguments (in this process's environment) and kills it
// at its killAt-th counted file call; 0 lets it run to its end.
TracedRun RunKillingAtFileCall(const QString& program, const QStringList& arguments, int killAt);

}  // namespace tilmtest
