#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTabWidget>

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
// A window with tabs is saved once per page, as <window>_<language>_tab<n>.png.
void saveShot(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    if (folder.isEmpty()) return;
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(w)) continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current) continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral("_tab%1.png").arg(i));
        }
        tabs->setCurrentIndex(current);
        break;  // the outermost tab control
    }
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
            saveShot(w, shot + QStringLiteral("_min"));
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
