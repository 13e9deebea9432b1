// Converts the capture it reads on standard input into readings files in a
// folder, as the Ranch window converts a dump; the tests kill it half way.
// vdata_child <data folder>
#include <QCoreApplication>

#include "vdataconvert.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    tilm::VdataConverter converter(QString::fromLocal8Bit(argv[1]));
    return converter.ConvertVdataFile(QStringLiteral("/dev/stdin")) ? 0 : 1;
}
