/*
 * Records each drawn text with its page, position, size and weight. Every text is measured as its
 * character count times a character width scaled by points over 12.
 */
#include "recordingprintsurface.h"

namespace tilm {

bool RecordingPrintSurface::begin() {
    if (refuseBegin) return false;
    m_page = 1;
    return true;
}

double RecordingPrintSurface::textWidth(const QString& text) const {
    // With the default charWidth, a 4-character text at 12 points is 4 × 2.5 = 10 mm wide.
    return text.size() * averageCharWidth();
}

double RecordingPrintSurface::lineHeight() const {
    return baseLineHeight * scale();
}

double RecordingPrintSurface::averageCharWidth() const {
    return charWidth * scale();
}

void RecordingPrintSurface::drawText(double x, double y, const QString& text) {
    texts.push_back({m_page, x, y, text, m_points, m_bold});
}

QStringList RecordingPrintSurface::textsOf(int page) const {
    QStringList out;
    for (const Text& t : texts)
        if (page == 0 || t.page == page) out << t.text;
    return out;
}

}  // namespace tilm
