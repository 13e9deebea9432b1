/*
 * Reads the unread messages of a Maildir and takes from each the sender's display name, the
 * decoded subject and the first attachment's file name. ReadInbox collects the files of new/ and
 * cur/, sorts them by modification time and passes at most kMessageReadLimit bytes of each to
 * ParseMessage. ParseMessage splits the headers from the body, then decodes From and Subject, and
 * attachmentName walks multipart bodies part by part. Encoded words and RFC 2231 parameters both
 * reach text through decodeCharset.
 */
#include "maildir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

#include "usersettings.h"

namespace tilm {

namespace {

// Messages are read up to this size; the headers of the first parts are
// all the inbox needs.
constexpr qint64 kMessageReadLimit = 32 * 1024 * 1024;

// One header field, already unfolded; its name is lowered so that lookups by a lower-case name
// match whatever case the sender used.
struct Header {
    QByteArray name;  // lower case
    QByteArray value;
};

// Splits text at its first empty line into headers (unfolded) and body.
std::vector<Header> splitHeaders(const QByteArray& text, QByteArray* body) {
    std::vector<Header> headers;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0) end = text.size();
        QByteArray line = text.mid(pos, end - pos);
        pos = end + 1;
        // Both LF and CRLF line ends are accepted; dropping the CR lets the next test see a CRLF
        // blank line as the end of the headers.
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;
        // A line starting with a space or tab continues the previous field and is joined with one
        // space; before the first field it is read as a field of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
            headers.back().value += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with the colon first (an empty name), is skipped.
        if (colon <= 0) continue;
        headers.push_back({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    // After the break, pos is past the blank line, so "A: 1\r\n\r\nhi" gives the body "hi"; text
    // with no blank line, or nothing after it, gives an empty body.
    if (body) *body = pos < text.size() ? text.mid(pos) : QByteArray();
    return headers;
}

// The first field of that name wins; a missing field gives an empty array, which callers treat as
// absent.
QByteArray headerValue(const std::vector<Header>& headers, const char* name) {
    for (const Header& h : headers)
        if (h.name == name) return h.value;
    return QByteArray();
}

// ASCII is read as Latin-1, so stray bytes above 0x7F still come through. For windows-1252 only
// bytes 0x80 to 0x9F go through the table; every other byte keeps its own code point. A name Qt's
// converter does not know falls back to UTF-8.
QString decodeCharset(const QByteArray& bytes, QByteArray charset) {
    charset = charset.trimmed().toLower();
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" ||
        charset == "ascii")
        return QString::fromLatin1(bytes);
    if (charset == "windows-1252" || charset == "cp1252") {
        static const char16_t high[32] = {
            0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
        QString s;
        s.reserve(bytes.size());
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            s += (u >= 0x80 && u < 0xA0) ? QChar(high[u - 0x80]) : QChar(u);
        }
        return s;
    }
    if (auto encoding = QStringConverter::encodingForName(charset.constData())) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Undoes the Q encoding: "_" becomes a space and "=XX" becomes the byte with those two hex digits,
// so "caf=C3=A9_x" gives the bytes of "café x" in UTF-8. An "=" without two hex digits after it is
// kept as it is.
QByteArray decodeQ(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int v = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
            } else {
                out += '=';
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

struct ParsedValue {
    QByteArray main;                    // the value before the first ";"
    QHash<QByteArray, QString> params;  // lower-case names, decoded values
};

// Parses "type/sub; a=b; c=\"d\"; e*=utf-8''%41; f*0=x; f*1=y".
ParsedValue parseParams(const QByteArray& value) {
    ParsedValue parsed;
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    parsed.main = parts.value(0).trimmed().toLower();
    // RFC 2231 pieces: name -> (index -> (encoded, text)).
    QHash<QByteArray, QMap<int, QPair<bool, QByteArray>>> pieces;
    for (int i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq <= 0) continue;
        QByteArray name = parts[i].left(eq).trimmed().toLower();
        QByteArray v = parts[i].mid(eq + 1).trimmed();
        const bool wasQuoted = v.size() >= 2 && v.startsWith('"') && v.endsWith('"');
        if (wasQuoted) v = v.mid(1, v.size() - 2);
        bool encoded = false;
        // A trailing "*" marks a percent-encoded RFC 2231 value.
        if (name.endsWith('*')) {
            encoded = true;
            name.chop(1);
        }
        int index = 0;
        // A remaining "*N" is a continuation index. A parameter whose index is not a number is
        // dropped.
        const qsizetype star = name.indexOf('*');
        if (star > 0) {
            bool ok = false;
            index = name.mid(star + 1).toInt(&ok);
            if (!ok) continue;
            name = name.left(star);
        } else if (!encoded) {
            // A plain parameter may itself hold encoded words, so it goes through
            // DecodeHeaderText.
            parsed.params.insert(name, DecodeHeaderText(v));
            continue;
        }
        // The QMap keeps the pieces in index order, so "f*1=y; f*0=x" still joins to "xy". Plain
        // and RFC 2231 forms of the same name both land in params; the RFC 2231 one is inserted
        // last and wins.
        pieces[name].insert(index, {encoded, v});
    }
    for (auto it = pieces.begin(); it != pieces.end(); ++it) {
        QByteArray charset = "utf-8";
        QByteArray bytes;
        bool firstPiece = true;
        for (const auto& [encoded, text] : it.value()) {
            QByteArray t = text;
            // Only the first piece carries the charset'language' prefix. For e*=utf-8''%41 the
            // fields are "utf-8", "" and "%41", the prefix of their lengths plus two quotes is
            // skipped, and "%41" decodes to "A".
            if (encoded && firstPiece) {
                const QList<QByteArray> fields = t.split('\'');
                if (fields.size() >= 3) {
                    if (!fields[0].isEmpty()) charset = fields[0];
                    t = t.mid(fields[0].size() + fields[1].size() + 2);
                }
            }
            bytes += encoded ? QByteArray::fromPercentEncoding(t) : t;
            firstPiece = false;
        }
        parsed.params.insert(it.key(), decodeCharset(bytes, charset));
    }
    return parsed;
}

// Returns the first non-empty name in depth-first order. Recursion stops below nine levels of
// nesting, and a multipart without a boundary yields nothing.
QString attachmentName(const std::vector<Header>& headers, const QByteArray& body, int depth) {
    const ParsedValue type = parseParams(headerValue(headers, "content-type"));
    if (type.main.startsWith("multipart/")) {
        if (depth > 8) return QString();
        const QByteArray boundary = type.params.value("boundary").toUtf8();
        if (boundary.isEmpty()) return QString();
        const QByteArray delimiter = "--" + boundary;
        // The first delimiter must open the body or start a line; any preamble before it is
        // skipped.
        qsizetype pos = body.startsWith(delimiter) ? 0 : body.indexOf("\n" + delimiter);
        while (pos >= 0) {
            // Skips the rest of the delimiter line; the part runs from the next line up to the
            // newline before the next delimiter, or to the end of the body.
            pos = body.indexOf('\n', pos + (body[pos] == '\n' ? 1 : 0));
            if (pos < 0) break;
            const qsizetype start = pos + 1;
            qsizetype next = body.indexOf("\n" + delimiter, start);
            const QByteArray part = body.mid(start, next < 0 ? -1 : next - start);
            QByteArray partBody;
            const std::vector<Header> partHeaders = splitHeaders(part, &partBody);
            const QString name = attachmentName(partHeaders, partBody, depth + 1);
            if (!name.isEmpty()) return name;
            if (next < 0) break;
            // A delimiter followed by "--" closes the multipart, so any epilogue after it is never
            // read as a part.
            if (body.mid(next + 1 + delimiter.size(), 2) == "--") break;
            pos = next + 1;
        }
        return QString();
    }
    // The disposition's filename comes before the content type's name. An attachment with neither
    // is still reported as "noname", while an unnamed inline or body part gives an empty name and
    // the search goes on.
    const ParsedValue disposition = parseParams(headerValue(headers, "content-disposition"));
    QString name = disposition.params.value("filename");
    if (name.isEmpty()) name = type.params.value("name");
    if (name.isEmpty() && disposition.main == "attachment") return QStringLiteral("noname");
    return name.trimmed();
}

// Encoded words are decoded first. Given "=?utf-8?Q?Ana?= <a@x>" this returns "Ana"; "<a@x>" alone
// returns "a@x". For "a@x (Ana)" it returns the comment "Ana", or the text before "(" when the
// comment is empty. Anything else is returned whole.
QString senderName(const QByteArray& raw) {
    const QString from = DecodeHeaderText(raw).trimmed();
    const qsizetype lt = from.indexOf(QLatin1Char('<'));
    if (lt >= 0) {
        QString name = from.left(lt).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) &&
            name.endsWith(QLatin1Char('"')))
            name =
                name.mid(1, name.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (!name.isEmpty()) return name;
        const qsizetype gt = from.indexOf(QLatin1Char('>'), lt);
        return from.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
    }
    const qsizetype open = from.indexOf(QLatin1Char('('));
    const qsizetype close = from.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        const QString name = from.mid(open + 1, close - open - 1).trimmed();
        if (!name.isEmpty()) return name;
        return from.left(open).trimmed();
    }
    return from;
}

}  // namespace

// Text outside encoded words is read as UTF-8. Whitespace between two adjacent encoded words is
// dropped, so "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab"; whitespace next to plain text is kept. The
// pattern allows no "?" or whitespace inside the encoded text.
QString DecodeHeaderText(const QByteArray& value) {
    static const QRegularExpression word(
        QStringLiteral("=\\?([^?\\s]+)\\?([BbQq])\\?([^?\\s]*)\\?="));
    const QString text = QString::fromUtf8(value);
    QString out;
    qsizetype pos = 0;
    bool lastWasWord = false;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString between = text.mid(pos, m.capturedStart() - pos);
        if (!(lastWasWord && between.trimmed().isEmpty())) out += between;
        QByteArray charset = m.captured(1).toLatin1();
        const qsizetype star = charset.indexOf('*');  // RFC 2231 language suffix
        if (star >= 0) charset.truncate(star);
        const QByteArray encoded = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(encoded)
                                     : decodeQ(encoded);
        out += decodeCharset(bytes, charset);
        pos = m.capturedEnd();
        lastWasWord = true;
    }
    out += text.mid(pos);
    return out;
}

InboxMessage ParseMessage(const QByteArray& message) {
    QByteArray body;
    const std::vector<Header> headers = splitHeaders(message, &body);
    InboxMessage m;
    m.from = senderName(headerValue(headers, "from"));
    m.subject = DecodeHeaderText(headerValue(headers, "subject")).trimmed();
    m.attachment = attachmentName(headers, body, 0);
    return m;
}

// The setting is trimmed, so a value of only spaces also falls back to ~/Maildir.
QString InboxFolder() {
    const QString setting =
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("Maildir"))
            .trimmed();
    return setting.isEmpty() ? QDir::homePath() + QStringLiteral("/Maildir") : setting;
}

// A missing folder or subfolder lists no files, which gives an empty inbox.
std::vector<InboxMessage> ReadInbox(const QString& folder) {
    std::vector<QFileInfo> files;
    for (const char* sub : {"new", "cur"}) {
        const QFileInfoList list =
            QDir(folder + QLatin1Char('/') + QLatin1String(sub))
                .entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : list) {
            // Files whose names begin with a dot are passed over.
            if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
            if (qstrcmp(sub, "cur") == 0) {
                const QString name = fi.fileName();
                // In cur/ the flags follow ":2,", and a flag string containing "S" marks the
                // message as seen.
                const qsizetype info = name.lastIndexOf(QStringLiteral(":2,"));
                if (info >= 0 && name.mid(info + 3).contains(QLatin1Char('S'))) continue;
            }
            files.push_back(fi);
        }
    }
    // The sort is stable, so files with the same time keep the order of new/ before cur/ and then
    // name order.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    std::vector<InboxMessage> messages;
    for (const QFileInfo& fi : files) {
        QFile f(fi.absoluteFilePath());
        // A file that cannot be opened is skipped, with no error.
        if (!f.open(QIODevice::ReadOnly)) continue;
        // A message longer than the limit is cut short, so an attachment named only in a later
        // part may be missed.
        InboxMessage m = ParseMessage(f.read(kMessageReadLimit));
        m.received = fi.lastModified();
        messages.push_back(std::move(m));
    }
    return messages;
}

}  // namespace tilm
