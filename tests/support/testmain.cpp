// Test main: a QApplication (offscreen) so widget and core tests share one entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TILMARVEX_TEST_SCREEN_WIDTH
    // An offscreen screen of a given size (the window tests lay windows out on it).
    QTemporaryDir screenDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screenDir.isValid()) {
        const QString config = screenDir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QStringLiteral("{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,"
                                   "\"width\":%1,\"height\":%2,\"logicalDpi\":96}]}")
                        .arg(TILMARVEX_TEST_SCREEN_WIDTH)
                        .arg(TILMARVEX_TEST_SCREEN_HEIGHT)
                        .toUtf8());
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
#endif
    // Stand-ins that the program starts detached (the fake automatic download
    // utility) end with the test process that started them.
    qputenv("TILMARVEX_TEST_PID", QByteArray::number(qint64(::getpid())));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
