#include <gtest/gtest.h>

#include "rfgroups.h"
#include "rfprotocol.h"

using namespace tilm;

namespace {

// A profile id of a GROUP reply counts only as 1 to 99999 in plain digits;
// anything else is left out of the set-up (so Update Logger never writes it
// back) and counted. 0 is an empty place.
TEST(RfGroups, OnlyPlainIdsOfOneToFiveDigitsBecomeMembers) {
    struct Case {
        QStringList items;
        QList<qint64> members;
        int ignored;
    } cases[] = {
        {{"3", "1021", "0", "0"}, {1021}, 0},
        {{"3", "1", "99999", "00042", "00000"}, {1, 99999, 42}, 0},
        {{"3", "-5", "1021"}, {1021}, 1},
        {{"3", "99999999999", "100000"}, {}, 2},
        {{"3", "1e3", "12.0", "0x10", "1021"}, {1021}, 3},
        {{"3", "1e400", "99999999999999999999999"}, {}, 2},
        {{"3", "10 21", " 1022 "}, {1022}, 1},
    };
    for (const Case& c : cases) {
        RfGroupList list;
        const RfGroupReply reply = list.UpdateFormGroup(c.items);
        EXPECT_EQ(reply.group, 3) << c.items.join(',').toStdString();
        EXPECT_EQ(list.MembersOf(3), c.members) << c.items.join(',').toStdString();
        EXPECT_EQ(reply.ignoredIds, c.ignored) << c.items.join(',').toStdString();
        EXPECT_EQ(list.UploadArguments().at(2), RfGroupArgument(3, c.members));
    }
}

}  // namespace
