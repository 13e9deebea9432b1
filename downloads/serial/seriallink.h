#pragma once

// The serial link every serial logger talks through: open a numbered port
// (see commports.h) at 9600 baud, no parity, 8 data bits, 1 stop bit, write
// whole commands, and receive whatever bytes arrive, on the user-interface
// thread, in arrival order (a reply may come split over
// several chunks, or several replies in one).
//
// SerialLink is the interface the protocols and windows use; QSerialLink is
// the real port; tests use a fake (tests/support/fakeseriallink.h).

#include <QObject>
#include <QString>
#include <memory>

class QSerialPort;

namespace tilm {

class SerialLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~SerialLink() override;

    // Opens port 1 to 10 (closing the open one first), with nothing waiting
    // to be received: bytes that reached the port before it was opened are
    // discarded. On failure returns false and, when error is given, the
    // message to show: what is wrong, with the system's reason, or that
    // another program holds the port.
    virtual bool open(int port, QString* error = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The number of the port last opened (0 before any).
    virtual int port() const = 0;
    // Writes bytes in one go; false when the link is closed or refuses them.
    virtual bool write(const QByteArray& bytes) = 0;

  signals:
    // Bytes received (a logger's text is Latin-1).
    void received(const QByteArray& bytes);
};

// The real serial port.
class QSerialLink : public SerialLink {
    Q_OBJECT
  public:
    explicit QSerialLink(QObject* parent = nullptr);
    ~QSerialLink() override;

    bool open(int port, QString* error = nullptr) override;
    // Opens port at device, its path as listed (CommPortDevice), without
    // listing the machine's ports again; an empty device names nothing.
    // What waits on the line is left there (a probe that opens the port and
    // closes it again takes nothing from it).
    bool openDevice(int port, const QString& device, QString* error = nullptr);
    void close() override;
    bool isOpen() const override;
    int port() const override { return m_port; }
    bool write(const QByteArray& bytes) override;

  private:
    void readAvailable();

    QSerialPort* m_serial;
    int m_port = 0;
};

// Opens and closes a port at once: false when the port does not exist,
// another program holds it or the driver refuses it; error then says why.
bool TryOpenCommPort(int port, QString* error = nullptr);
// The same for port at device, its path as listed.
bool TryOpenCommPort(int port, const QString& device, QString* error = nullptr);

// Why a port did not open.
enum class PortOpenFault {
    Missing,     // the device is not there
    NotAllowed,  // the user may not open it (not in the dialout group)
    NotSerial,   // the path is no serial device
    InUse,       // another program holds it
    Other,
};
// Judges a device that did not open: refusedByDriver when the refusal was
// a lock or a busy line. reason receives the system's text where the device
// itself gives it, and is left alone otherwise.
PortOpenFault FindPortOpenFault(const QString& device, bool refusedByDriver, QString* reason);
// The message for a port that did not open ("Comm 3" and its device named,
// with the system's reason); a port in use keeps its own message.
QString PortOpenMessage(int port, const QString& device, PortOpenFault fault,
                        const QString& reason);
// "Could not open port, as it is in use by another program!"
QString InUseMessage();

}  // namespace tilm
