#include "seriallink.h"

#include <QSerialPort>

#include "commports.h"
#include "mlstrings.h"

namespace tilm {

SerialLink::~SerialLink() = default;

QSerialLink::QSerialLink(QObject* parent) : SerialLink(parent), m_serial(new QSerialPort(this)) {
    connect(m_serial, &QSerialPort::readyRead, this, &QSerialLink::readAvailable);
}

QSerialLink::~QSerialLink() {
    close();
}

bool QSerialLink::open(int port, QString* error) {
    close();
    m_port = port;
    const QString device = CommPortDevice(port);
    if (device.isEmpty()) {
        if (error) *error = LoadText(1796).arg(port);
        return false;
    }
    m_serial->setPortName(device);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        if (error) *error = device + QStringLiteral(": ") + m_serial->errorString();
        return false;
    }
    const bool set = m_serial->setBaudRate(QSerialPort::Baud9600) &&
                     m_serial->setParity(QSerialPort::NoParity) &&
                     m_serial->setDataBits(QSerialPort::Data8) &&
                     m_serial->setStopBits(QSerialPort::OneStop) &&
                     m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        if (error) *error = device + QStringLiteral(": ") + m_serial->errorString();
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

bool TryOpenCommPort(int port) {
    QSerialLink link;
    if (!link.open(port)) return false;
    link.close();
    return true;
}

}  // namespace tilm
