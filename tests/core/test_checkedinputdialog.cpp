/*
 * Drives one CheckedInputDialog through a refused OK, a taken OK and a Cancel, checking after each
 * its visibility, result and the messages it showed.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "checkedinputdialog.h"
#include "messages.h"

using namespace tilm;

// OK with a refused answer explains why and leaves the box open with the
// answer as typed; a taken answer or Cancel closes it.
TEST(CheckedInputDialog, ARefusedAnswerKeepsTheBoxOpen) {
    TakeShownMessages();
    // The check returns an empty string to take an answer and the reason otherwise; only "3.5" is
    // taken, so the initial "3.4" would be refused too.
    const auto check = [](const QString& answer) {
        return answer == QLatin1String("3.5") ? QString()
                                              : QStringLiteral("Not a level: ") + answer;
    };
    CheckedInputDialog box(nullptr, QStringLiteral("Battery"), QStringLiteral("Level:"),
                           QStringLiteral("3.4"), check);
    box.show();
    box.setTextValue(QStringLiteral("low"));
    box.accept();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.textValue(), QStringLiteral("low"));
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    // The message carries the box's title.
    EXPECT_EQ(shown[0].title, QStringLiteral("Battery"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Not a level: low"));

    box.setTextValue(QStringLiteral("3.5"));
    box.accept();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    box.show();
    box.setTextValue(QStringLiteral("low"));
    // Cancel shows nothing, even with the refused "low" typed in.
    box.reject();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}
