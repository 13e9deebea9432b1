// Builds the template season database TilmDefDB.mdb from the schema.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "schema.h"

// Exit code 2 means bad usage; 1 means the build or the final rename failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The database is built under a side name first, so a failed build leaves no half-built file
    // under the output name.
    const QString tmp = out + QStringLiteral(".part");
    QFile::remove(tmp);
    try {
        tilm::CreateTemplateDatabase(tmp);
    } catch (const tilm::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old output is removed before the
    // finished file takes its name.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
