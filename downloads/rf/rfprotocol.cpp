/*
 * Frames outgoing commands and cuts the incoming byte stream into replies for the handler.
 * CommandLine builds the wire form. EndsReply and HoldsReply let the command queue tell when a
 * reply is complete. ParseReplies cuts the buffer at each "#", reads the key and items from the
 * text after the last "@", and dispatches by key. The free helpers format and check the TIME and
 * GROUP values.
 */
#include "rfprotocol.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstdlib>

namespace tilm {

RfReplyHandler::~RfReplyHandler() = default;

QByteArray RfProtocol::CommandLine(const LoggerCommand& command) const {
    QString line = command.command;
    // For example, command "*GROUP" with arguments "3,12,0," goes out as "*GROUP,3,12,0,#".
    if (!command.withoutArguments) line += QLatin1Char(',') + command.arguments;
    line += QLatin1Char('#');
    return line.toLatin1();
}

QString RfProtocol::ShownCommand(const LoggerCommand& command) const {
    const QString line = QString::fromLatin1(CommandLine(command));
    // Drops the leading "*" and the closing "#": "*TIME?#" is shown as "TIME?".
    return line.mid(1, line.size() - 2);
}

bool RfProtocol::EndsWithTerminator(QByteArrayView text) {
    const qsizetype at = text.lastIndexOf('@');
    // Only a "#" after the last "@" counts: "@VER,a,b,c#\r\n" is complete, while "@LOAD,1" and
    // "x#@LOAD" are not.
    return at >= 0 && text.indexOf('#', at) >= 0;
}

bool RfProtocol::HoldsReply(QByteArrayView buffer, qsizetype newFrom) const {
    // What came before newFrom held no complete reply: a reply that is
    // complete now ends at a "#" that has just arrived, and its "@" lies
    // between that "#" and the one before it.
    newFrom = std::clamp<qsizetype>(newFrom, 0, buffer.size());
    // With no earlier "#", lastIndexOf gives −1, so the first segment starts at 0.
    qsizetype segmentStart = buffer.first(newFrom).lastIndexOf('#') + 1;
    for (qsizetype i = newFrom; i < buffer.size(); ++i) {
        if (buffer[i] != '#') continue;
        // For example, old bytes "@TI" and new bytes "ME,1#" make the segment "@TIME,1", which
        // holds an "@", so the reply is complete.
        if (buffer.sliced(segmentStart, i - segmentStart).contains('@')) return true;
        segmentStart = i + 1;
    }
    return false;
}

void RfProtocol::ParseReplies(QByteArray& buffer) {
    qsizetype end;
    while ((end = buffer.indexOf('#')) >= 0) {
        // Items are read in capitals.
        const QString segment = QString::fromLatin1(buffer.first(end + 1)).toUpper();
        // Bytes after the last "#" stay in the buffer and are parsed when their "#" arrives.
        buffer.remove(0, end + 1);
        parseReply(segment);
    }
}

namespace {

const QLatin1String kKeys[] = {QLatin1String("TIME"), QLatin1String("VER"), QLatin1String("LOAD?"),
                               QLatin1String("LOAD"), QLatin1String("GROUP")};

// The text at from begins a reply: a key of the protocol, then "," or the
// reply's end.
bool beginsReply(const QString& segment, qsizetype from) {
    for (QLatin1String key : kKeys) {
        if (!QStringView(segment).sliced(from).startsWith(key)) continue;
        const qsizetype after = from + key.size();
        // A key that reaches the end of the segment is followed by a null QChar and still begins a
        // reply. For "LOAD?", the key "LOAD" fails because "?" follows it, and "LOAD?" matches
        // instead.
        const QChar next = after < segment.size() ? segment.at(after) : QChar();
        if (next.isNull() || next == QLatin1Char(',') || next == QLatin1Char('#') ||
            next == QLatin1Char('@'))
            return true;
    }
    return false;
}

}  // namespace

void RfProtocol::parseReply(const QString& segment) {
    const qsizetype at = segment.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || !m_handler) return;
    bool cut = false;
    // Each "@" before the last is tested. If one begins a known key, an earlier reply lost its "#"
    // and ran into this one: "@LOAD,1,2@LOAD,3#" sets cut.
    for (qsizetype i = segment.indexOf(QLatin1Char('@')); i >= 0 && i < at;
         i = segment.indexOf(QLatin1Char('@'), i + 1))
        cut = cut || beginsReply(segment, i + 1);
    // The reply starts at its "@" (the last one: a reply holds no other):
    // line ends or noise before it, left after the previous "#", do not
    // spoil it.
    const QString body = segment.mid(at + 1, segment.size() - at - 2);
    const qsizetype comma = body.indexOf(QLatin1Char(','));
    const QString key = (comma < 0 ? body : body.left(comma)).toUpper();
    const QString rest = comma < 0 ? QString() : body.mid(comma + 1);
    const QStringList items = comma < 0 ? QStringList() : SplitNonEmpty(rest);
    // A cut matters only to dump replies; a cut TIME, VER or GROUP reply is still handled from the
    // text after its last "@".
    if (cut && (key == QLatin1String("LOAD") || key == QLatin1String("LOAD?"))) {
        m_handler->ReplyCut();
    } else if (key == QLatin1String("TIME")) {
        if (!items.isEmpty()) m_handler->UpdateFormTime(items.at(0));
    } else if (key == QLatin1String("VER")) {
        // A version reply without its three items connects nothing.
        if (items.size() >= 3)
            m_handler->UpdateFormVersion(AfterLastBlank(items.at(0)), AfterLastBlank(items.at(1)),
                                         items.at(2));
    } else if (key == QLatin1String("LOAD?")) {
        // Called even with no items; the handler decides what an empty count reply means.
        m_handler->StartDownload(items);
    } else if (key == QLatin1String("LOAD")) {
        m_handler->UpdateFormLoad(items, rest);
    } else if (key == QLatin1String("GROUP")) {
        m_handler->UpdateFormGroup(items);
    }
}

QString AfterLastBlank(const QString& text) {
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    // "RF 1.2" gives "1.2".
    return blank < 0 ? text : text.mid(blank + 1);
}

QString RfClockText(const QString& d) {
    // No length check is made: fewer than ten characters give short or empty fields, not an error.
    // "0102030405" gives "2001/02/03 04:05".
    return QStringLiteral("20") + d.mid(0, 2) + QLatin1Char('/') + d.mid(2, 2) + QLatin1Char('/') +
           d.mid(4, 2) + QLatin1Char(' ') + d.mid(6, 2) + QLatin1Char(':') + d.mid(8, 2);
}

QDateTime RfClockMoment(const QString& d) {
    const QString digits = d.trimmed();
    if (digits.size() != 10) return QDateTime();
    for (QChar c : digits)
        if (!c.isDigit()) return QDateTime();
    // Two year digits map only to the years 2000 to 2099.
    const QDate date(2000 + digits.mid(0, 2).toInt(), digits.mid(2, 2).toInt(),
                     digits.mid(4, 2).toInt());
    const QTime time(digits.mid(6, 2).toInt(), digits.mid(8, 2).toInt());
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

bool RfClockIsOff(const QString& clockDigits, const QDateTime& now) {
    const QDateTime clock = RfClockMoment(clockDigits);
    // A clock that makes no date counts as off, so the window shows it in red.
    if (!clock.isValid()) return true;
    // Ahead or behind both count; a difference of exactly 120 seconds is not off.
    return std::llabs(clock.secsTo(now)) > 120;
}

QString RfTimeArgument(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyMMddHHmm"));
}

QString RfGroupArgument(int group, const QList<qint64>& members) {
    QString text = QString::number(group) + QLatin1Char(',');
    for (qint64 id : members) text += QString::number(id) + QLatin1Char(',');
    // Pads with zeros up to eight places; more than eight ids are all written with no padding.
    // Group 3 with ids 12 and 40 gives "3,12,40,0,0,0,0,0,0,".
    for (qsizetype k = members.size(); k < 8; ++k) text += QStringLiteral("0,");
    return text;
}

}  // namespace tilm
