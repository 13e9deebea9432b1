/*
 * Runs poppler's pdftotext as a child process writing to standard output ("-") and waits up to a
 * minute for it. PdfPages splits that text on form feeds. PdfWords instead asks for the first
 * page's -bbox HTML and pulls the page size and each word's box out of it with regular
 * expressions.
 */
#pragma once

// Reads printed PDF files back as text with poppler's pdftotext.

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace tilmtest {

// The text of every page; pages are separated by a form feed.
inline QString PdfText(const QString& path, bool layout = false) {
    QProcess p;
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    // If pdftotext is missing or does not finish in time, the output read is empty or partial,
    // never an error.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QStringList PdfPages(const QString& path, bool layout = false) {
    // "A\fB\f" splits into "A", "B" and "". The trailing blank piece is dropped, leaving two
    // pages.
    QStringList pages = PdfText(path, layout).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

struct PdfWord {
    QString text;
    QRectF box;  // points from the page's top-left corner
};

// The words of the first page with their boxes.
inline std::vector<PdfWord> PdfWords(const QString& path, QSizeF* pageSize = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    // pageSize is set to an invalid QSizeF when no page tag matches.
    if (pageSize) {
        const auto m = page.match(html);
        *pageSize =
            m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    // Each box runs from corner (xMin, yMin) to (xMax, yMax). The word's text is kept as it
    // appears in the HTML, so entities such as &amp; are not decoded.
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

}  // namespace tilmtest
