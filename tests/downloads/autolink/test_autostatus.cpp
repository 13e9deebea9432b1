/*
 * Checks the pure helpers behind the utility link: how a received text is routed to the message
 * list, the error list, both or neither; how the start argument, program path and set-up texts are
 * built from the program folder and settings; and how frames are encoded and then reassembled by
 * UtilityFrameReader from a byte stream.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "autostatus.h"
#include "programfolder.h"
#include "testenv.h"
#include "usersettings.h"
#include "utilitylink.h"

using namespace tilm;

TEST(UtilityText, WhereReceivedTextsGo) {
    const QLocale before;
    // The default locale is fixed for the date and time cases and restored at the end, so later
    // tests see the old default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::SouthAfrica));
    struct Case {
        const char* text;
        const char* shown;
        bool messages, errors;
    } cases[] = {
        {"Message:Downloading", "Downloading", true, false},
        {"Error:NoReply", "NoReply", false, true},
        {"Message:2016/04/03 14:30", "**2016/04/03 14:30**", true, true},
        {"Last:2016/04/03 14:30:15", "**2016/04/03 14:30:15**", true, true},
        {"Time:14:30", "**14:30**", true, true},
        {"message:Downloading", "", false, false},
        {"Status:Downloading", "", false, false},
        {"no colon at all", "", false, false},
        {"Message:", "", true, false},
    };
    // The prefixes are case-sensitive ("message:" goes nowhere), date and time texts go to both
    // lists wrapped in "**", and "Message:" alone still goes to the messages with empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StatusLines lines = ClassifyUtilityText(QString::fromLatin1(c.text));
        EXPECT_EQ(lines.toMessages, c.messages);
        EXPECT_EQ(lines.toErrors, c.errors);
        // The shown text is compared only for texts routed somewhere; unrouted ones may carry any
        // text.
        if (c.messages || c.errors) {
            EXPECT_EQ(lines.text, QString::fromLatin1(c.shown));
        }
    }
    QLocale::setDefault(before);
}

TEST(UtilityStart, ArgumentAndProgram) {
    tilmtest::TestEnv env;
    // A program folder with blanks in its path.
    const QString home = env.path(QStringLiteral("My Farm Data"));
    // The home path contains blanks: the argument has them turned into underscores, while the
    // program path keeps them.
    qputenv("TILMARVEX_HOME", home.toLocal8Bit());
    QString expected = home + QStringLiteral("/data/Rivasonde");
    expected.replace(QLatin1Char(' '), QLatin1Char('_'));
    EXPECT_EQ(AutoUtilityArgument(), expected);
    EXPECT_EQ(AutoUtilityProgram(RanchSystemAutoUtility()),
              home + QStringLiteral("/data/Rivasonde/RanchSystemAuto.exe"));
    // A saved program setting holding a relative path is resolved against the home folder.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RivaRFAutoProgram"), QStringLiteral("bin/rfauto"));
    EXPECT_EQ(AutoUtilityProgram(RivaRFAutoUtility()), home + QStringLiteral("/bin/rfauto"));
    EXPECT_EQ(AutoUtilitySetupTexts(QStringLiteral("Tilmarvex - 2024"), QStringLiteral("/x/2024.mdb")),
              (QStringList{QStringLiteral("ReplyTitle:Tilmarvex - 2024"),
                           QStringLiteral("DBName:/x/2024.mdb"), QStringLiteral("App.Path:") + home}));
}

TEST(UtilityFrames, RoundTripAndHostileFrames) {
    UtilityFrameReader reader;
    const QByteArray good = EncodeUtilityFrame(4, QStringLiteral("Message:héllo"));
    ASSERT_FALSE(good.isEmpty());
    // The size limit: 254 characters still encode, 255 give an empty frame.
    EXPECT_TRUE(EncodeUtilityFrame(4, QString(255, QLatin1Char('x'))).isEmpty());
    EXPECT_FALSE(EncodeUtilityFrame(4, QString(254, QLatin1Char('x'))).isEmpty());

    // A frame whose declared length is larger than the encoder allows, followed by that many
    // bytes; the reader must skip it whole and resync on the next frame.
    QByteArray overlong(8, '\0');
    overlong[0] = 4;
    overlong[4] = char(0x2c);  // 300 bytes
    overlong[5] = 1;
    overlong += QByteArray(300, 'y');
    QByteArray unterminated = EncodeUtilityFrame(4, QStringLiteral("Error:x"));
    unterminated[unterminated.size() - 1] = 'z';

    // Fed one byte at a time: frames split anywhere still arrive whole.
    const QByteArray stream = good + overlong + unterminated + good;
    // dropped() counts two, the overlong frame and the one whose last byte was overwritten, while
    // both good frames still arrive.
    for (char c : stream) reader.feed(QByteArrayView(&c, 1));
    QStringList texts;
    while (auto f = reader.next()) {
        EXPECT_EQ(f->kind, 4u);
        texts << f->text;
    }
    EXPECT_EQ(texts, QStringList(2, QStringLiteral("Message:héllo")));
    EXPECT_EQ(reader.dropped(), 2);
    EXPECT_FALSE(reader.broken());

    // After this header the reader reports itself broken and delivers nothing more, not even the
    // good frame fed right behind it.
    QByteArray absurd(8, '\0');
    absurd[7] = 0x7f;
    reader.feed(absurd + good);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.broken());
}
