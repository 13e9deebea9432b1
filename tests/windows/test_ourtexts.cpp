#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

#include "mlstrings.h"
#include "windowcases.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// The English texts this program added to the designed ones (the string ids
// from 2200) whose French text differs, as patterns in which a placeholder
// stands for one word or number.
std::vector<std::pair<QString, QRegularExpression>> englishOnlyPatterns() {
    std::vector<std::pair<QString, QRegularExpression>> patterns;
    const int current = CurrentLanguage();
    for (int id = 2200; id < 2400; ++id) {
        SetCurrentLanguage(kLangEnglish);
        const QString english = LoadText(id);
        SetCurrentLanguage(kLangFrench);
        const QString french = LoadText(id);
        if (english.isEmpty() || english == french) continue;
        QStringList pieces;
        for (const QString& piece : english.split(QRegularExpression(QStringLiteral("%\\d"))))
            pieces << QRegularExpression::escape(piece);
        const QString pattern = pieces.join(QStringLiteral("\\S+"));
        patterns.emplace_back(english,
                              QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    }
    SetCurrentLanguage(current);
    return patterns;
}

// The English texts of the whole string table whose French text differs.
QSet<QString> englishOnlyTexts() {
    QSet<QString> texts;
    const int current = CurrentLanguage();
    QFile f(QStringLiteral(":/strings/%1.tsv").arg(kLangEnglish));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n')) {
            bool ok = false;
            const int id = line.left(line.indexOf('\t')).toInt(&ok);
            if (!ok) continue;
            SetCurrentLanguage(kLangEnglish);
            const QString english = LoadText(id);
            SetCurrentLanguage(kLangFrench);
            if (!english.trimmed().isEmpty() && LoadText(id) != english) texts << english;
        }
    SetCurrentLanguage(current);
    return texts;
}

// Every text a window shows or gives to a screen reader.
QStringList windowTexts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        texts << sub->windowTitle();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        texts << w->accessibleName() << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
            for (int s = 0; s < h->count(); ++s)
                texts << h->model()->headerData(s, h->orientation()).toString();
    }
    texts.removeAll(QString());
    return texts;
}

struct WindowName {
    QString name;
};
void PrintTo(const WindowName& w, std::ostream* os) {
    *os << w.name.toStdString();
}
std::vector<WindowName> windowNames() {
    std::vector<WindowName> names;
    for (const QString& name : WindowCaseNames(false)) names.push_back({name});
    return names;
}

class OurTexts : public ::testing::TestWithParam<WindowName> {};

}  // namespace

// In French no window shows one of our own texts in English: window titles,
// captions, headings and the names screen readers read are all looked up.
TEST_P(OurTexts, NoneStaysEnglishInFrench) {
    const auto patterns = englishOnlyPatterns();
    ASSERT_FALSE(patterns.empty());
    const WindowCase& c = WindowCaseNamed(GetParam().name);
    WindowWorld world(kLangFrench);
    QWidget* w = c.open(world);
    ASSERT_NE(w, nullptr);
    if (!c.child) w->show();
    for (const QString& text : windowTexts(w))
        for (const auto& [english, pattern] : patterns)
            EXPECT_FALSE(pattern.match(text).hasMatch())
                << "\"" << text.toStdString() << "\" is \"" << english.toStdString() << "\"";
    // The names screen readers read are this program's own: none is the
    // English text of a string the table translates.
    const QSet<QString> english = englishOnlyTexts();
    ASSERT_FALSE(english.isEmpty());
    for (QWidget* child : w->findChildren<QWidget*>())
        EXPECT_FALSE(english.contains(child->accessibleName()))
            << child->objectName().toStdString() << " is named \""
            << child->accessibleName().toStdString() << "\"";
    if (!c.child) delete w;
}

INSTANTIATE_TEST_SUITE_P(Windows, OurTexts, ::testing::ValuesIn(windowNames()),
                         [](const ::testing::TestParamInfo<WindowName>& info) {
                             return info.param.name.toStdString();
                         });
