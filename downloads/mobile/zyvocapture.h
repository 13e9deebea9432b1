#pragma once

// A capture of what the mobile logger pushes down its cable. The first bytes
// start a capture into tmpzyvo.dat in the data folder; every arrival restarts
// the quiet timer; when the line has been quiet for its interval (1000 ms)
// the capture is saved as <yymmdd><NN>.DAT, the day's next number.

#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace tilm {

// The name of the day's next capture: "yymmdd", one more than the highest
// number of that day's captures among names (at least two digits: 01 to 99,
// then 100 and up), ".DAT". Names of that day without a number do not count.
QString NextCaptureName(const QStringList& names, const QDate& day);

class ZyvoCapture : public QObject {
    Q_OBJECT
  public:
    static constexpr int kQuietMs = 1000;

    explicit ZyvoCapture(const QString& dataFolder, QObject* parent = nullptr);
    ~ZyvoCapture() override;

    // Tests shorten the quiet time.
    void setQuietInterval(int ms) { m_quiet.setInterval(ms); }
    bool capturing() const { return m_capturing; }
    QString temporaryPath() const;

    // Bytes that arrived on the port.
    void receive(const QByteArray& bytes);

  signals:
    void captureStarted();
    // The capture was saved under path.
    void captureSaved(const QString& path);
    // The capture could not be written or saved; message says why.
    void captureFailed(const QString& message);

  private:
    void finish();

    QString m_folder;
    QTimer m_quiet;
    QFile m_file;
    bool m_capturing = false;
    bool m_writeFailed = false;
};

}  // namespace tilm
