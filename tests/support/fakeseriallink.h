#pragma once

// A serial link without a port, for unit tests of protocols: records what is
// written and hands received text to the listeners when told.

#include <QByteArray>
#include <QList>
#include <QSet>

#include "commandqueue.h"
#include "seriallink.h"

namespace tilmtest {

class FakeSerialLink : public tilm::SerialLink {
  public:
    using tilm::SerialLink::SerialLink;

    // Ports that refuse to open.
    QSet<int> unavailable;

    bool open(int port, QString* error = nullptr) override {
        m_port = port;
        m_open = !unavailable.contains(port);
        if (!m_open && error) *error = QStringLiteral("port %1 refused").arg(port);
        return m_open;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int port() const override { return m_port; }
    bool write(const QByteArray& bytes) override {
        if (!m_open) return false;
        written << bytes;
        return true;
    }
    // Delivers text (Latin-1) or bytes as if the port had received them.
    void feed(const QString& text) { emit received(text.toLatin1()); }
    void feed(const QByteArray& bytes) { emit received(bytes); }

    QList<QByteArray> written;

  private:
    bool m_open = false;
    int m_port = 0;
};

// A wait for a reply without a window: shown or not, and nothing else.
class PlainWait : public tilm::ReplyWait {
  public:
    bool IsWaiting() const override { return waiting; }
    void BeginWait() override { waiting = true; }
    void ShowCommand(const QString&) override {}
    void StopWait() override { waiting = false; }
    void ResetTimeout() override {}
    bool waiting = false;
};

}  // namespace tilmtest
