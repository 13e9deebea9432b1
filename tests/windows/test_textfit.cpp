#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include "mlstrings.h"
#include "textfit.h"
#include "windowcases.h"

using namespace tilm;
using namespace tilmtest;

namespace {

struct FitCase {
    int language;
    QString window;
};

std::vector<FitCase> fitCases() {
    std::vector<FitCase> cases;
    for (const QString& name : WindowCaseNames(false))
        for (int language : SupportedLanguageIds()) cases.push_back({language, name});
    return cases;
}

class TextFit : public ::testing::TestWithParam<FitCase> {};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.window.toStdString() << "/" << c.language;
}

// With TILMARVEX_WINDOW_SHOTS set to a folder, each window is also saved
// there as <window>_<language>.png to be looked at.
void saveShot(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void expectAllFit(QWidget* w, const char* when) {
    const QStringList clipped = ClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty())
        << when << ":\n  " << clipped.join(QStringLiteral("\n  ")).toStdString();
}

QString languageCode(int id) {
    switch (id) {
        case 1036:
            return QStringLiteral("fr");
        case 2070:
            return QStringLiteral("pt");
        case 3082:
            return QStringLiteral("es");
        default:
            return QStringLiteral("en");
    }
}

}  // namespace

// Every label, button, group title, combo item, table header and tab of every
// window shows its whole text in every language; child windows also at their
// smallest size.
TEST_P(TextFit, EveryTextFits) {
    const FitCase& p = GetParam();
    const WindowCase& c = WindowCaseNamed(p.window);
    WindowWorld world(p.language);
    QWidget* w = c.open(world);
    ASSERT_NE(w, nullptr);
    const QString shot = p.window + QLatin1Char('_') + languageCode(p.language);
    if (c.child) {
        expectAllFit(w, "as opened");
        saveShot(w, shot);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->resize(sub->minimumSize());
            expectAllFit(w, "at its minimum size");
        }
    } else {
        w->show();
        expectAllFit(w, "as opened");
        saveShot(w, shot);
        delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TextFit, ::testing::ValuesIn(fitCases()),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return (info.param.window + QLatin1Char('_') +
                                     languageCode(info.param.language))
                                 .toStdString();
                         });
