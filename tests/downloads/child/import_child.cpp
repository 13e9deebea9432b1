// Imports one readings file and, after a given number of lines, reports
// "stopped" on standard output and waits to be killed.
// import_child <season file> <readings file> <profile id> <stop after lines>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "readingsimport.h"
#include "sqlitedb.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    tilm::SqliteDb db;
    db.open(QString::fromLocal8Bit(argv[1]));
    // A small page cache makes the engine write pages into the file before
    // the transaction ends, as a large import does.
    db.exec(QStringLiteral("PRAGMA cache_size = 8"));
    const qint64 stopAfter = QByteArray(argv[4]).toLongLong();
    tilm::ReadingsImport batch(db);
    if (!batch.beginBatch()) return 3;
    qint64 lines = 0;
    batch.progress = [&](qint64) {
        if (++lines == stopAfter) {
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;) pause();
        }
    };
    batch.ImportReadingsFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return batch.fileError() ? 1 : 0;
}
