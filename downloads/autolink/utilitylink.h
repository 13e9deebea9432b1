#pragma once

// The link between the program and the two automatic download utilities.
//
// A utility listens on a local socket named after its window title in the
// user's private runtime folder. The program connects to it, sends its
// set-up texts and, when the status window closes, "Stop:1"; the utility
// sends its status texts back on the same connection.
//
// Every text travels in one frame: the message kind (4 bytes, little
// endian: 3 for the RF utility, 4 for the Ranch Systems utility), the
// length of the text plus its closing zero byte (4 bytes, little endian, at
// most 255), the text in UTF-8 and one zero byte. A text thus holds at most
// 254 bytes. Longer or malformed frames are dropped; only peers running as
// the same user are accepted.

#include <QByteArray>
#include <QByteArrayView>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace tilm {

inline constexpr int kUtilityTextMax = 254;
inline constexpr quint32 kRivaRFKind = 3;
inline constexpr quint32 kRanchKind = 4;

// One frame for text; empty when the text does not fit.
QByteArray EncodeUtilityFrame(quint32 kind, const QString& text);

struct UtilityFrame {
    quint32 kind = 0;
    QString text;
};

// Splits the received bytes into frames.
class UtilityFrameReader {
  public:
    void feed(QByteArrayView bytes);
    // The next whole frame, if any.
    std::optional<UtilityFrame> next();
    // Frames dropped as too long or malformed.
    int dropped() const { return m_dropped; }
    // The stream cannot be read any further (a length beyond all reason);
    // the connection should be closed.
    bool broken() const { return m_broken; }

  private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    qint64 m_skip = 0;  // bytes of an over-long frame still to throw away
    int m_dropped = 0;
    bool m_broken = false;
};

// The private folder of the endpoints: $XDG_RUNTIME_DIR/tilmarvex (or a
// folder of the user's own under the temporary folder), created with mode
// 0700. Empty when it cannot be made or is not the user's own and private.
QString UtilityLinkFolder();
// The endpoint of the utility whose window has this title.
QString UtilityEndpoint(const QString& title);
// True when the peer of a connected local socket runs as this user.
bool PeerIsSameUser(qintptr socketDescriptor);

// The program's end of the link to one utility. Texts given to send() are
// queued and delivered in order once the utility's endpoint exists; until
// then the connection is retried every retryInterval for retryLimit.
class UtilityLink : public QObject {
    Q_OBJECT
  public:
    UtilityLink(quint32 kind, const QString& title, QObject* parent = nullptr);
    ~UtilityLink() override;

    void send(const QString& text);
    // Sends text at once when the utility can be reached, without waiting
    // for it (the closing "Stop:1"); then the link closes.
    void sendFinal(const QString& text);
    bool isConnected() const;
    int pendingCount() const { return m_pending.size(); }

    // Timings of the retries (tests shorten them).
    static void SetRetryTimings(int intervalMs, int limitMs);

  signals:
    // A text from the utility, of any kind.
    void received(quint32 kind, const QString& text);
    // The queued texts could not be delivered, or a text was refused.
    void failed(const QString& why);

  private:
    void tryConnect();
    void onConnected();
    void onReadyRead();
    void flush();

    quint32 m_kind;
    QString m_title;
    QLocalSocket m_socket;
    QTimer m_retry;
    qint64 m_waited = 0;
    QStringList m_pending;
    UtilityFrameReader m_reader;
    bool m_verified = false;
};

}  // namespace tilm
