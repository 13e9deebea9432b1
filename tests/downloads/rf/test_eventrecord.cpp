/*
 * Checks that raw event records split and decode into the expected reading lines, in both the
 * quoted and the plain form, and that scaled numbers print as the tests expect.
 */
#include <gtest/gtest.h>

#include "eventrecord.h"

using namespace tilm;

namespace {

// Chains the split and the decode, so each test can pass a raw record string.
QByteArray decode(const char* record) {
    return DecodeEventRecord(SplitEventRecord(QByteArrayView(record)));
}

TEST(EventRecord, DecodesTheReadingLine) {
    EXPECT_EQ(decode("3071,2403151030,00007FFFFFFF80000CCD4000,00FF7D640196,0010000523"),
              QByteArray("\"2024/03/15 10:30,3071,100,0,100.003,200.003,89.999,49.998,"
                         "0,51,25,20,0.2,30,3.5\",0.01562\",1\""));
    QByteArray plain;
    // The plain form has no quotes; all-zero groups read 100 where the quoted line reads 0.
    AppendEventRecordPlain(SplitEventRecord("17,1604051230,0000,00,0000000000"), plain);
    EXPECT_EQ(plain, QByteArray("2016/04/05 12:30,17,100,100,100,100,100,100,0,0,0,0,0,0,0,0,0"));
}

TEST(EventRecord, CutAndAbsentGroupsAndSignedWords) {
    struct Case {
        const char* record;
        const char* line;
    } cases[] = {
        // Rain FFFF is -0.2, sensor 8000 is -32, lower-case hex.
        {"5,2401010000,7fff7fff7fff7fff7fff7fff,000000000000,8000ffff00",
         "\"2024/01/01 00:00,5,0,0,0,0,0,0,0,0,0,0,0,0,0\",-32\",-0.2\""},
        // A moisture field of two words, the second cut to "7F" (positive
        // 127); the missing words read 0, i.e. 100.
        {"5,2401010000,7FFF7F,01,",
         "\"2024/01/01 00:00,5,0,99.612,100,100,100,100,0.2,0,0,0,0,0,0\",0\",0\""},
        // Fields missing altogether.
        {"12,2401010000", "\"2024/01/01 00:00,12,100,100,100,100,100,100,0,0,0,0,0,0,0\",0\",0\""},
    };
    // Streams the record on failure, so a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(decode(c.record), QByteArray(c.line)) << c.record;
}

TEST(EventRecord, PlainNumbers) {
    struct Fmt {
        qint64 v;
        int decimals;
        const char* text;
    } fmts[] = {{0, 3, "0"},     {-200, 3, "-0.2"},    {100003, 3, "100.003"},
                {350, 2, "3.5"}, {1562, 5, "0.01562"}, {-3200000, 5, "-32"}};
    for (const Fmt& c : fmts) {
        QByteArray out;
        // For example, -200 at 3 decimals prints "-0.2": trailing zeros are dropped, and a zero
        // prints as "0".
        AppendScaled(c.v, c.decimals, out);
        EXPECT_EQ(out, QByteArray(c.text)) << c.v;
    }
}

}  // namespace
