/*
 * Measures captions with the widget's own fonts and style metrics, so table columns and push
 * buttons are made wide enough for their text.
 */
#include "headerfit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <algorithm>

namespace tilm {

void WidenColumnsToHeaders(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    // A column needs its widest header line plus the style's header margin on both sides and 2
    // pixels: a 40-pixel line with a margin of 4 needs 50.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QFont font = header->font();
        if (const QVariant f = model->headerData(c, Qt::Horizontal, Qt::FontRole); f.isValid())
            font = f.value<QFont>();
        const QFontMetrics fm(font);
        int need = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            need = std::max(need, fm.horizontalAdvance(line));
        need += 2 * margin + 2;
        // Columns are only widened; one already wider than its heading keeps its width.
        if (header->sectionSize(c) < need) view->setColumnWidth(c, need);
    }
}

int ButtonCaptionWidth(const QPushButton* button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    // The style reports its contents rect for a 200-pixel test rect; 200 minus that width is the
    // frame padding added at the end.
    opt.rect = QRect(0, 0, 200, button->sizeHint().height());
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    QString text = button->text();
    // An escaped "&&" is parked as a control character so that removing mnemonic ampersands keeps
    // it: "&Save && Exit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int width = button->fontMetrics().horizontalAdvance(text) + 6;
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    return width + opt.rect.width() - contents.width();
}

}  // namespace tilm
