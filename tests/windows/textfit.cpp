/*
 * Collects the texts of visible controls that do not fit the room they are given. ClippedTexts
 * settles pending events and runs checkShown over the window. It then switches each visible tab
 * widget to each of its other pages, checks that page and restores the original page. checkShown
 * passes each widget to a check for its type, which measures the text with the widget's font plus
 * fixed padding and compares it with the width or the style's content rectangle, allowing 1 px of
 * slack. checkInside also reports widgets that stand outside their parent, and every check appends
 * to one list.
 */
#include "textfit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

namespace tilmtest {

namespace {

// Widgets that are unnamed or named with the qt_ prefix are reported by their class name.
QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// Rich text goes through QTextDocument so that HTML tags are not measured as text.
QString plain(QString text) {
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    return text;
}

// Text as drawn: without the mnemonic ampersands.
QString shown(const QString& text) {
    // For example, "Save && &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then "Save
    // & Close".
    QString t = text;
    t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Multi-line text needs the width of its longest line; "ab\nabcd" is measured as "abcd".
int widest(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The text is cut to 60 characters to keep each line of the report short.
QString fault(const QWidget* w, const QString& text, int have, int need) {
    return QStringLiteral("%1 \"%2\": %3 px, needs %4 px")
        .arg(nameOf(w), text.left(60))
        .arg(have)
        .arg(need);
}

// A part of a compound control (a spin box's editor, a scroll area's
// viewport). Only the ancestors inside the window looked at count: a child
// window's own controls are not parts of the MDI area around it.
bool internalWidget(const QWidget* w, const QWidget* root) {
    // The walk stops before root, so containers above the window, such as the MDI area's scroll
    // area, do not make its own controls internal.
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QLineEdit*>(p) ||
            qobject_cast<const QHeaderView*>(p) || qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    }
    return false;
}

void checkLabel(const QLabel* l, QStringList& out) {
    // A label that shows a pixmap draws no text.
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    const QString text = plain(l->text());
    if (l->wordWrap()) {
        // A word-wrapped label keeps its width, so what can overflow is the height needed at the
        // current width.
        const int need = l->heightForWidth(l->width());
        if (need > l->height() + 1)
            out << fault(l, text, l->height(), need) + QStringLiteral(" high");
        return;
    }
    const QRect cr = l->contentsRect();
    // The margin counts on both sides and the indent once. A negative indent (QLabel's automatic
    // value) counts as zero.
    const int margins = 2 * l->margin() + std::max(0, l->indent());
    const int need = widest(l->fontMetrics(), text) + margins;
    if (need > cr.width() + 1) out << fault(l, text, cr.width(), need);
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // Two lines at a font height of 16 need 2*16-2 = 30 px.
    const int needH = lines * l->fontMetrics().height() - 2;
    if (needH > cr.height() + 1)
        out << fault(l, text, cr.height(), needH) + QStringLiteral(" high");
}

void checkButton(const QAbstractButton* b, QStringList& out) {
    if (b->text().isEmpty()) return;
    const QString text = shown(b->text());
    // For check boxes and radio buttons the size hint already includes the indicator and its
    // spacing, so the whole hint width is compared.
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        const int need = b->sizeHint().width();
        if (need > b->width() + 1) out << fault(b, text, b->width(), need);
        return;
    }
    if (const auto* p = qobject_cast<const QPushButton*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.rect = p->rect();
        // The style gives the area inside the button's bevel and padding at its current rect.
        const QRect contents = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
        int need = widest(p->fontMetrics(), text) + 4;
        if (!p->icon().isNull()) need += p->iconSize().width() + 4;
        if (need > contents.width() + 1) out << fault(p, text, contents.width(), need);
    }
}

void checkGroupBox(const QGroupBox* g, QStringList& out) {
    if (g->title().isEmpty()) return;
    const QString text = shown(g->title());
    // 16 px allows for the frame inset around the title. A checkable group also needs the
    // indicator width plus a 4 px gap.
    int need = g->fontMetrics().horizontalAdvance(text) + 16;
    if (g->isCheckable()) need += g->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    if (need > g->width() + 1) out << fault(g, text, g->width(), need);
}

void checkCombo(const QComboBox* c, QStringList& out) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = c->rect();
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    // The edit field sub-control excludes the drop-down arrow, so items are compared with the room
    // actually left for text.
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    for (int i = 0; i < c->count(); ++i) {
        const QString text = c->itemText(i);
        int need = c->fontMetrics().horizontalAdvance(text) + 4;
        if (!c->itemIcon(i).isNull()) need += c->iconSize().width() + 4;
        if (need > field.width() + 1) {
            out << fault(c, text, field.width(), need);
            return;  // one item is enough to name the combo
        }
    }
}

void checkHeader(const QHeaderView* h, QStringList& out) {
    const QAbstractItemModel* model = h->model();
    // Only visible horizontal headers that have a model are checked.
    if (!model || h->orientation() != Qt::Horizontal || !h->isVisible()) return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const bool stretchLast = h->stretchLastSection();
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s) || h->sectionSize(s) == 0) continue;
        // A stretched last section grows to fill the view, so its width says nothing about its
        // text.
        if (stretchLast && h->visualIndex(s) == h->count() - 1) continue;
        const QString text = model->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QFont f = h->font();
        const QVariant fv = model->headerData(s, Qt::Horizontal, Qt::FontRole);
        if (fv.isValid()) f = fv.value<QFont>();
        // A per-section FontRole overrides the header font, and the header margin counts on both
        // sides.
        int need = widest(QFontMetrics(f), text) + 2 * margin;
        if (h->isSortIndicatorShown())
            need += 0;  // drawn over the text's right side only when sorted
        if (need > h->sectionSize(s) + 1)
            out << fault(h->parentWidget() ? h->parentWidget() : h, text, h->sectionSize(s), need);
    }
}

void checkTabBar(const QTabBar* t, QStringList& out) {
    for (int i = 0; i < t->count(); ++i) {
        const QString text = shown(t->tabText(i));
        // Each tab needs its text plus 8 px. Unlike the other checks, this one compares with no 1
        // px slack.
        const int need = t->fontMetrics().horizontalAdvance(text) + 8;
        if (need > t->tabRect(i).width()) out << fault(t, text, t->tabRect(i).width(), need);
    }
    // Tabs wider than the bar leave some tabs behind scroll buttons.
    int total = 0;
    // The widths of all tabs are summed and compared with the parent, normally the tab widget.
    for (int i = 0; i < t->count(); ++i) total += t->tabRect(i).width();
    if (t->parentWidget() && total > t->parentWidget()->width() + 1)
        out << fault(t, QStringLiteral("all tabs"), t->parentWidget()->width(), total);
}

// A control that stands partly outside the widget holding it is cut off.
void checkInside(const QWidget* w, const QWidget* root, QStringList& out) {
    const QWidget* p = w->parentWidget();
    // Top-level windows and the parts of compound controls are skipped, because the control itself
    // places its parts.
    if (!p || w->isWindow() || internalWidget(w, root)) return;
    // The children of a sub-window frame or of a button are placed by that frame or button, not by
    // a layout.
    if (qobject_cast<const QMdiSubWindow*>(p) || qobject_cast<const QAbstractButton*>(p)) return;
    const QRect r = w->geometry();
    if (r.width() <= 0 || r.height() <= 0) return;
    // The parent's rect is widened by 1 px on each side so that off-by-one edges pass.
    if (!p->rect().adjusted(-1, -1, 1, 1).contains(r)) {
        out << QStringLiteral("%1 at (%2,%3 %4x%5) is outside %6 (%7x%8)")
                   .arg(nameOf(w))
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(nameOf(p))
                   .arg(p->width())
                   .arg(p->height());
    }
}

void checkShown(QWidget* window, QStringList& out) {
    // findChildren is recursive, so every descendant is visited.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // isVisibleTo skips hidden tab pages here; ClippedTexts checks those by switching to them.
        if (!w->isVisibleTo(window) || w->isWindow()) continue;
        // Qt's internal widgets are skipped, except headers and tab bars, which carry user-visible
        // texts.
        if (w->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QHeaderView*>(w) &&
            !qobject_cast<QTabBar*>(w))
            continue;
        checkInside(w, window, out);
        // The position check comes first. Parts of compound controls then skip the text checks,
        // except headers and tab bars, which sit inside scroll areas and tab widgets.
        if (internalWidget(w, window) && !qobject_cast<QHeaderView*>(w) &&
            !qobject_cast<QTabBar*>(w))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, out);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!qobject_cast<QToolButton*>(b)) checkButton(b, out);
        } else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(g, out);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            checkCombo(c, out);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            checkHeader(h, out);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            checkTabBar(t, out);
    }
}

// Posted events are sent before each processEvents pass, so that layout requests queued by a page
// switch are handled.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

QStringList ClippedTexts(QWidget* window) {
    QStringList out;
    settle();
    checkShown(window, out);
    // The other pages of every tab control.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        // The current page is kept so the window can be left as it was opened.
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current) continue;
            tabs->setCurrentIndex(i);
            settle();
            // Only the page's own descendants are checked, since the rest of the window was
            // covered by the first pass.
            checkShown(tabs->widget(i), out);
        }
        // Restoring the page lets later checks and screenshots see the window as opened.
        tabs->setCurrentIndex(current);
        settle();
    }
    // Repeated passes over nested tab controls can find the same fault more than once, and
    // identical lines are kept once.
    out.removeDuplicates();
    return out;
}

}  // namespace tilmtest
