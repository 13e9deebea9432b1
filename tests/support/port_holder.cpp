// Holds a serial port as another program would: opens Comm <port> through
// the program's own serial link (TILMARVEX_COMM<port> names the device),
// prints "held" and keeps the port until its standard input closes. On
// failure it prints the reason and ends with status 1.
//
//   port_holder <port>
#include <QCoreApplication>
#include <cstdio>

#include "seriallink.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    tilm::QSerialLink link;
    QString error;
    if (!link.open(QByteArray(argv[1]).toInt(), &error)) {
        std::printf("%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
