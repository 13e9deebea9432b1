// Converts a capture into readings files in a folder, as the Ranch window
// converts a dump; the tests kill it half way. The capture is read from the
// file given, or from standard input. It raises SIGUSR2 where the conversion
// begins and again where it ends (a tracer counts its file calls between the
// two), and ignores that signal itself.
// vdata_child <data folder> [capture]
#include <signal.h>

#include <QCoreApplication>

#include "vdataconvert.h"

int main(int argc, char** argv) {
    ::signal(SIGUSR2, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    tilm::VdataConverter converter(QString::fromLocal8Bit(argv[1]));
    const QString capture =
        argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/stdin");
    ::raise(SIGUSR2);
    const bool converted = converter.ConvertVdataFile(capture);
    ::raise(SIGUSR2);
    return converted ? 0 : 1;
}
