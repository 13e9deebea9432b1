#include "seriallink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSerialPort>
#include <cerrno>
#include <cstring>

#include "commports.h"
#include "mlstrings.h"

namespace tilm {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString InUseMessage() {
    return QStringLiteral("Could not open port, as it is in use by another program!");
}

PortOpenFault FindPortOpenFault(const QString& device, bool refusedByDriver, QString* reason) {
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        const int e = errno;
        if (reason) *reason = systemText(e);
        return e == EACCES ? PortOpenFault::NotAllowed : PortOpenFault::Missing;
    }
    if (!S_ISCHR(st.st_mode)) {
        if (reason) *reason = systemText(ENOTTY);
        return PortOpenFault::NotSerial;
    }
    // Judged with the rights the program runs with (a member of the dialout
    // group may open it, others not).
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0) {
        const int e = errno;
        if (reason) *reason = systemText(e);
        return e == EACCES || e == EPERM ? PortOpenFault::NotAllowed : PortOpenFault::Other;
    }
    // The device may be opened: what refused it is another program's lock
    // or its exclusive hold on the line.
    if (refusedByDriver) return PortOpenFault::InUse;
    return PortOpenFault::Other;
}

QString PortOpenMessage(int port, const QString& device, PortOpenFault fault,
                        const QString& reason) {
    const QString name = CommPortLabel(port);
    switch (fault) {
        case PortOpenFault::InUse:
            return InUseMessage();
        case PortOpenFault::Missing:
            return LoadText(2051).arg(name, device, reason);
        case PortOpenFault::NotAllowed:
            return LoadText(2052).arg(name, device, reason);
        case PortOpenFault::NotSerial:
            return LoadText(2053).arg(name, device, reason);
        case PortOpenFault::Other:
            break;
    }
    return LoadText(2054).arg(name, device, reason);
}

SerialLink::~SerialLink() = default;

QSerialLink::QSerialLink(QObject* parent) : SerialLink(parent), m_serial(new QSerialPort(this)) {
    connect(m_serial, &QSerialPort::readyRead, this, &QSerialLink::readAvailable);
}

QSerialLink::~QSerialLink() {
    close();
}

bool QSerialLink::open(int port, QString* error) {
    close();
    const QString device = CommPortDevice(port);
    if (!openDevice(port, device, error)) return false;
    // What waits on the line came before anything was asked on it (a late
    // reply to a window closed since, say): it answers nothing. The system
    // keeps it while the port is closed; it goes before it is read. A port
    // that cannot be emptied is not used.
    if (!m_serial->clear(QSerialPort::Input)) {
        if (error)
            *error = PortOpenMessage(port, device, PortOpenFault::Other, m_serial->errorString());
        m_serial->close();
        return false;
    }
    return true;
}

bool QSerialLink::openDevice(int port, const QString& device, QString* error) {
    close();
    m_port = port;
    if (device.isEmpty()) {
        if (error) *error = LoadText(1796).arg(port);
        return false;
    }
    m_serial->setPortName(device);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        // Qt reports another program's lock, a busy line and missing rights
        // alike; the device itself tells them apart.
        const QSerialPort::SerialPortError refused = m_serial->error();
        QString reason = m_serial->errorString();
        PortOpenFault fault =
            FindPortOpenFault(device, refused == QSerialPort::PermissionError, &reason);
        if (fault == PortOpenFault::Other && refused == QSerialPort::DeviceNotFoundError)
            fault = PortOpenFault::Missing;  // a device node without its device
        if (error) *error = PortOpenMessage(port, device, fault, reason);
        return false;
    }
    const bool set = m_serial->setBaudRate(QSerialPort::Baud9600) &&
                     m_serial->setParity(QSerialPort::NoParity) &&
                     m_serial->setDataBits(QSerialPort::Data8) &&
                     m_serial->setStopBits(QSerialPort::OneStop) &&
                     m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        if (error)
            *error = PortOpenMessage(port, device, PortOpenFault::Other, m_serial->errorString());
        m_serial->close();
        return false;
    }
    return true;
}

void QSerialLink::close() {
    if (m_serial->isOpen()) m_serial->close();
}

bool QSerialLink::isOpen() const {
    return m_serial->isOpen();
}

bool QSerialLink::write(const QByteArray& bytes) {
    if (!m_serial->isOpen()) return false;
    return m_serial->write(bytes) == bytes.size();
}

void QSerialLink::readAvailable() {
    const QByteArray bytes = m_serial->readAll();
    if (!bytes.isEmpty()) emit received(bytes);
}

bool TryOpenCommPort(int port, QString* error) {
    return TryOpenCommPort(port, CommPortDevice(port), error);
}

bool TryOpenCommPort(int port, const QString& device, QString* error) {
    QSerialLink link;
    if (!link.openDevice(port, device, error)) return false;
    link.close();
    return true;
}

}  // namespace tilm
