/*
 * Checks ValidateBlockForm, which reports the first wrong box of the block form as a message, a
 * title and the field, slot and band to focus. The table test starts every case from the same
 * valid input, changes one thing and compares all six results. Together the cases fix several
 * orderings: the name before everything, RAW of slot 0 before the unit, the unit before RAW of
 * slot 1, and all volts before any distance. Other tests cover the box name that
 * BlockValidationText adds, the tidying written back into the input, the global decimal symbol,
 * and ReadProfileLinks reading a season file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "blocksave.h"
#include "blockvalidation.h"
#include "modgen.h"
#include "testenv.h"

using namespace tilm;

namespace {

// A block that passes every check: slot 0 filled, a unit chosen.
BlockFormInput validInput() {
    // Every slot gets acceptable roots, weight, RAW, volt and distance, but only slot 0 gets a
    // number and a probe kind, so the other slots count as empty.
    BlockFormInput in;
    in.name = QStringLiteral("North (1)");
    in.unitId = 1;
    for (BlockSlotInput& s : in.profileSlots) {
        s.roots.fill(QStringLiteral("10"));
        s.aveWeight = QStringLiteral("1");
        s.rawLength = QStringLiteral("0");
        s.volt = QStringLiteral("1");
        s.dist = QStringLiteral("1");
    }
    in.profileSlots[0].number = QStringLiteral("101");
    in.profileSlots[0].hardwareId = 7;
    return in;
}

// A label for the trace, the change to a valid input and the expected result; passing rows rely on
// the defaults, BlockField::None and slot and band of -1.
struct Case {
    const char* what;
    std::function<void(BlockFormInput&)> change;
    QString message;  // empty: passes
    QString title;
    BlockField field = BlockField::None;
    int slot = -1;
    int band = -1;
};

// Texts shared by many rows; kNotNum and kNotPos end in a blank, and the message is compared with
// that blank included.
const QString kInvalid = QStringLiteral("Invalid Value!");
const QString kNotNum = QStringLiteral("Please enter a valid numerical value ");
const QString kNotPos = QStringLiteral("Please enter a positive numerical value ");
const QString kNotAbove = QStringLiteral("Please enter a value greater than 0");
const QString kBadProfile = QStringLiteral("Not a valid Profile Number!");
const QString kNaN = QStringLiteral("Not a Number for a Profile ID!");
// Slot 0 is called Profile 1: messages number the boxes from one.
const QString kRawRange =
    QStringLiteral("The box \"Profile 1, RAW Length\" takes numbers from 0 to 32767.");
const QString kRange =
    QStringLiteral("A Profile ID is a whole number from 1 to 2147483647, written in digits only!");

// Gives slot 1 a number and probe kind 4, making it a second profile that is not empty.
void second(BlockFormInput& in, const char* number) {
    in.profileSlots[1].number = QString::fromLatin1(number);
    in.profileSlots[1].hardwareId = 4;
}
// Form mode 1 with an edited block id lets that block's own linked profiles pass.
void edit(BlockFormInput& in, qint64 block) {
    in.formMode = 1;
    in.editedBlockId = block;
}

}  // namespace

// Profile 50 belongs to block 7 "South", profile 60 to block 8, which no longer exists.
TEST(BlockValidation, TableOfCases) {
    SetDecimalSymbol(QLatin1Char('.'));
    // Block 8's empty name stands for a link whose block row is missing, which is how
    // ReadProfileLinks returns it below.
    const ProfileLinks links{{50, {7, QStringLiteral("South")}}, {60, {8, QString()}}};
    // Profile numbers must be plain digits from 1 to 2147483647 once trimmed: letters and decimals
    // give the not-a-number text, while a sign, an exponent or 2147483648 give the range text, and
    // 000 gets its own zero text. AVE weights differ: 1.5 gets the no-decimals text while 1e-1
    // gets the whole-numbers one.
    const std::vector<Case> cases = {
        {"valid add", [](BlockFormInput&) {}, {}, {}},
        {"blank name", [](auto& in) { in.name = QStringLiteral("   "); },
         QStringLiteral("Please Enter a Block Name!"), QStringLiteral("No Block Name"),
         BlockField::Name},
        {"name with blanks around passes",
         [](auto& in) { in.name = QStringLiteral("  East 2  "); },
         {},
         {}},
        {"hyphen", [](auto& in) { in.name = QStringLiteral("A-B"); },
         QStringLiteral("Only allowed characters are: (), numbers, and alphabet characters!"),
         QStringLiteral("Illegal Characters in name!"), BlockField::Name},
        {"underscore", [](auto& in) { in.name = QStringLiteral("A_B"); },
         QStringLiteral("Only allowed characters are: (), numbers, and alphabet characters!"),
         QStringLiteral("Illegal Characters in name!"), BlockField::Name},
        {"apostrophe", [](auto& in) { in.name = QStringLiteral("O'Brien"); },
         QStringLiteral("Only allowed characters are: (), numbers, and alphabet characters!"),
         QStringLiteral("Illegal Characters in name!"), BlockField::Name},
        {"accent", [](auto& in) { in.name = QStringLiteral("Caf\u00e9"); },
         QStringLiteral("Only allowed characters are: (), numbers, and alphabet characters!"),
         QStringLiteral("Illegal Characters in name!"), BlockField::Name},
        {"no profile", [](auto& in) { in.profileSlots[0].number = QStringLiteral("  "); },
         QStringLiteral("Please Select/Enter at least one Profile No!"),
         QStringLiteral("No Profiles Selected/Entered!")},
        {"letters", [](auto& in) { in.profileSlots[0].number = QStringLiteral("abc"); }, kNaN,
         kBadProfile, BlockField::Number, 0},
        {"decimal", [](auto& in) { in.profileSlots[0].number = QStringLiteral("12.5"); }, kNaN,
         kBadProfile, BlockField::Number, 0},
        {"zero", [](auto& in) { in.profileSlots[0].number = QStringLiteral("000"); },
         QStringLiteral("0 is not a valid Profile ID!"), kBadProfile, BlockField::Number, 0},
        {"sign", [](auto& in) { in.profileSlots[0].number = QStringLiteral("+5"); }, kRange,
         kBadProfile, BlockField::Number, 0},
        {"negative", [](auto& in) { in.profileSlots[0].number = QStringLiteral("-5"); }, kRange,
         kBadProfile, BlockField::Number, 0},
        {"exponent", [](auto& in) { in.profileSlots[0].number = QStringLiteral("1e3"); }, kRange,
         kBadProfile, BlockField::Number, 0},
        {"too large", [](auto& in) { in.profileSlots[0].number = QStringLiteral("2147483648"); },
         kRange, kBadProfile, BlockField::Number, 0},
        {"largest passes",
         [](auto& in) { in.profileSlots[0].number = QStringLiteral(" 2147483647 "); },
         {},
         {}},
        {"bad number in slot 3", [](auto& in) { in.profileSlots[2].number = QStringLiteral("x"); },
         kNaN, kBadProfile, BlockField::Number, 2},
        {"7 and 07",
         [](auto& in) {
             // 7 and 07 are the same number, so they count as a duplicate, and focus goes to slot
             // 1, the later one.
             in.profileSlots[0].number = QStringLiteral("7");
             second(in, "07");
         },
         QStringLiteral("You may not have duplicate profile ID's within a block!"),
         QStringLiteral("No Duplicate Profile ID's Allowed!"), BlockField::Number, 1},
        {"duplicate focuses later slot",
         [](auto& in) {
             // Slot 2 repeats slot 0's 101 with an empty slot between them; focus again goes to
             // the later slot.
             in.profileSlots[2].number = QStringLiteral("101");
             in.profileSlots[2].hardwareId = 4;
         },
         QStringLiteral("You may not have duplicate profile ID's within a block!"),
         QStringLiteral("No Duplicate Profile ID's Allowed!"), BlockField::Number, 2},
        {"linked, add mode", [](auto& in) { second(in, "50"); },
         QStringLiteral("50 is already linked to South"),
         QStringLiteral("Cannot use profiles already linked to other blocks!")},
        {"linked to a vanished block", [](auto& in) { second(in, "060"); },
         QStringLiteral("060 is already linked to "),
         QStringLiteral("Cannot use profiles already linked to other blocks!")},
        {"own profile, edit mode",
         [](auto& in) {
             // Editing block 7, profile 50 is that block's own link and passes.
             second(in, "50");
             edit(in, 7);
         },
         {},
         {}},
        {"other block's profile, edit mode",
         [](auto& in) {
             // Editing block 9, profile 50 still belongs to block 7 and is refused with block 7's
             // name; link messages set no field, slot or band. As the vanished-block row shows,
             // the number appears as typed, "060", followed by an empty name.
             second(in, "50");
             edit(in, 9);
         },
         QStringLiteral("50 is already linked to South"),
         QStringLiteral("Cannot use profiles already linked to other blocks!")},
        {"no probe kind", [](auto& in) { in.profileSlots[0].hardwareId = 0; },
         QStringLiteral("Please select a Hardware Device for profile 101"),
         QStringLiteral("No hardware device selected!"), BlockField::Hardware, 0},
        {"root not numeric", [](auto& in) { in.profileSlots[0].roots[3] = QStringLiteral("a"); },
         kNotNum, kInvalid, BlockField::Root, 0, 3},
        {"root negative", [](auto& in) { in.profileSlots[0].roots[9] = QStringLiteral("-1"); },
         kNotPos, kInvalid, BlockField::Root, 0, 9},
        {"roots of 0 and above 100 pass",
         [](auto& in) {
             // A root share may be 0 and may exceed 100 in one band; only non-numbers and
             // negatives are refused.
             in.profileSlots[0].roots.fill(QStringLiteral("0"));
             in.profileSlots[0].roots[0] = "250";
         },
         {},
         {}},
        {"roots of an empty slot are not checked",
         [](auto& in) { in.profileSlots[1].roots[0] = QStringLiteral("x"); },
         {},
         {}},
        {"AVE 0", [](auto& in) { in.profileSlots[0].aveWeight = QStringLiteral("0"); }, kNotPos,
         kInvalid, BlockField::AveWeight, 0},
        {"AVE -2", [](auto& in) { in.profileSlots[0].aveWeight = QStringLiteral("-2"); }, kNotPos,
         kInvalid, BlockField::AveWeight, 0},
        {"AVE 1.5", [](auto& in) { in.profileSlots[0].aveWeight = QStringLiteral("1.5"); },
         QStringLiteral("No decimal values allowed!"), kInvalid, BlockField::AveWeight, 0},
        {"AVE text", [](auto& in) { in.profileSlots[0].aveWeight = QStringLiteral("w"); }, kNotNum,
         kInvalid, BlockField::AveWeight, 0},
        {"RAW of an empty slot",
         [](auto& in) { in.profileSlots[2].rawLength = QStringLiteral("r"); }, kNotNum, kInvalid,
         BlockField::RawLength, 2},
        {"RAW negative", [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("-3"); },
         kNotPos, kInvalid, BlockField::RawLength, 0},
        // RAW lengths are checked as typed, before any whole-number conversion.
        {"RAW too large", [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("32768"); },
         kRawRange, kInvalid, BlockField::RawLength, 0},
        {"RAW 1e300", [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("1e300"); },
         kRawRange, kInvalid, BlockField::RawLength, 0},
        {"RAW beyond a double", [](auto& in) { in.profileSlots[0].rawLength = "1e400"; }, kNotNum,
         kInvalid, BlockField::RawLength, 0},
        {"RAW with a fraction",
         [](auto& in) { in.profileSlots[1].rawLength = QStringLiteral("32767.4"); },
         QStringLiteral("The box \"Profile 2, RAW Length\" takes whole numbers only."), kInvalid,
         BlockField::RawLength, 1},
        {"RAW 1e3 passes",
         [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("1e3"); },
         {},
         {}},
        {"RAW 1x.5", [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("1x.5"); },
         kNotNum, kInvalid, BlockField::RawLength, 0},
        {"RAW 14,1 where the symbol is a period",
         [](auto& in) { in.profileSlots[0].rawLength = QStringLiteral("14,1"); }, kNotNum, kInvalid,
         BlockField::RawLength, 0},
        {"AVE 1e-1", [](auto& in) { in.profileSlots[0].aveWeight = QStringLiteral("1e-1"); },
         QStringLiteral("The box \"Profile 1, AVE Weight\" takes whole numbers only."), kInvalid,
         BlockField::AveWeight, 0},
        {"no unit", [](auto& in) { in.unitId.reset(); },
         QStringLiteral("Please Select A Unit of Measurement!"),
         QStringLiteral("No Measurement Unit Selected!"), BlockField::Unit},
        {"RAW of slot 1 is checked before the unit",
         [](auto& in) {
             // RAW checks sit on both sides of the unit check, as this row and the next show.
             // 1e300 reads as a number and is refused as out of range, 1e400 overflows a double
             // and is refused as not a number, and 1e3 passes as 1000.
             in.unitId.reset();
             in.profileSlots[0].rawLength = "x";
         },
         kNotNum, kInvalid, BlockField::RawLength, 0},
        {"unit is checked before RAW of slot 2",
         [](auto& in) {
             in.unitId.reset();
             in.profileSlots[1].rawLength = "x";
         },
         QStringLiteral("Please Select A Unit of Measurement!"),
         QStringLiteral("No Measurement Unit Selected!"), BlockField::Unit},
        {"Fytomark volt 0 in an empty slot",
         [](auto& in) {
             // Volt is checked in slot 1 though it has no profile number, because its Fytomark
             // flag is set; 0 is refused as not above zero.
             in.profileSlots[1].fytomark = true;
             in.profileSlots[1].volt = "0";
         },
         kNotAbove, kInvalid, BlockField::Volt, 1},
        {"Fytomark volt text",
         [](auto& in) {
             in.profileSlots[0].fytomark = true;
             in.profileSlots[0].volt = "v";
         },
         kNotNum, kInvalid, BlockField::Volt, 0},
        {"volts before distances",
         [](auto& in) {
             // Slot 0's distance 0 and slot 2's volt 0 are both wrong, but the volt is reported,
             // since all volts are checked before any distance.
             in.profileSlots[0].fytomark = true;
             in.profileSlots[0].dist = "0";
             in.profileSlots[2].fytomark = true;
             in.profileSlots[2].volt = "0";
         },
         kNotAbove, kInvalid, BlockField::Volt, 2},
        {"Fytomark distance 0",
         [](auto& in) {
             in.profileSlots[0].fytomark = true;
             in.profileSlots[0].dist = "0";
         },
         kNotAbove, kInvalid, BlockField::Dist, 0},
        {"Temp slot ignores its range",
         [](auto& in) {
             // Without the Fytomark flag, a volt of 0 and a blank distance are not checked.
             in.profileSlots[0].volt = "0";
             in.profileSlots[0].dist = "";
         },
         {},
         {}},
        {"name before everything else",
         [](auto& in) {
             // With both name and number blank, the name is reported.
             in.name.clear();
             in.profileSlots[0].number.clear();
         },
         QStringLiteral("Please Enter a Block Name!"), QStringLiteral("No Block Name"),
         BlockField::Name},
    };
    // SCOPED_TRACE labels failures with the row, and each row starts from a fresh valid input, so
    // no change carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockFormInput in = validInput();
        c.change(in);
        const BlockValidation v = ValidateBlockForm(in, links);
        EXPECT_EQ(v.ok, c.message.isEmpty());
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.field, c.field);
        EXPECT_EQ(v.slot, c.slot);
        EXPECT_EQ(v.band, c.band);
    }
}

// The message shown names the box that holds the wrong number.
TEST(BlockValidation, MessagesNameTheBox) {
    // The decimal symbol is global and is set here so that reading numbers does not depend on an
    // earlier test.
    SetDecimalSymbol(QLatin1Char('.'));
    BlockFormInput in = validInput();
    second(in, "102");
    in.profileSlots[1].roots[3] = QStringLiteral("1x.5");
    // Slot 1's root band 3 is reported; the text drops the message's trailing blank, adds a line
    // break and the box name, where band 3 is shown as 40.
    BlockValidation v = ValidateBlockForm(in, {});
    EXPECT_EQ(BlockValidationText(v),
              QStringLiteral("Please enter a valid numerical value\nBox: \"Profile 2, Partial "
                             "Root Distribution (%) 40\""));
    in.profileSlots[1].roots[3] = QStringLiteral("1");
    // With the root fixed, a Fytomark volt of 0 in slot 0 gives a text ending with that box's
    // name.
    in.profileSlots[0].fytomark = true;
    in.profileSlots[0].volt = QStringLiteral("0");
    v = ValidateBlockForm(in, {});
    EXPECT_TRUE(BlockValidationText(v).endsWith(QStringLiteral("\"Profile 1, Volt\"")));
}

TEST(BlockValidation, TidiesEmptyBoxesAndUsesTheDecimalSymbol) {
    SetDecimalSymbol(QLatin1Char(','));
    BlockFormInput in = validInput();
    // Empty and blank boxes pass and are rewritten in the input, so ValidateBlockForm edits what
    // it is given: roots and RAW become 0, the weight becomes 1, and " 12 " is trimmed to "12".
    in.profileSlots[0].roots[2].clear();
    in.profileSlots[0].aveWeight.clear();
    in.profileSlots[1].rawLength = QStringLiteral("  ");
    in.profileSlots[2].rawLength = QStringLiteral(" 12 ");
    in.profileSlots[0].roots[1] = QStringLiteral("12,5");
    EXPECT_TRUE(ValidateBlockForm(in, {}).ok);
    EXPECT_EQ(in.profileSlots[0].roots[2], QStringLiteral("0"));
    EXPECT_EQ(in.profileSlots[0].aveWeight, QStringLiteral("1"));
    EXPECT_EQ(in.profileSlots[1].rawLength, QStringLiteral("0"));
    EXPECT_EQ(in.profileSlots[2].rawLength, QStringLiteral("12"));
    // MakeBlockRecord converts the tidied text using the comma symbol, which gives 12 and 12.5.
    EXPECT_EQ(MakeBlockRecord(in).profileSlots[2].rawLength, 12);
    EXPECT_EQ(MakeBlockRecord(in).profileSlots[0].roots[1], 12.5);
    // A period is no decimal symbol here: the root share is refused, never read as 12.
    in.profileSlots[0].roots[1] = QStringLiteral("12.5");
    EXPECT_EQ(ValidateBlockForm(in, {}).field, BlockField::Root);
    in.profileSlots[0].roots[1] = QStringLiteral("10");

    // Under a comma symbol, "12,5" is still no profile ID and "2,0" is still a decimal weight.
    in.profileSlots[0].number = QStringLiteral("12,5");
    EXPECT_EQ(ValidateBlockForm(in, {}).message, QStringLiteral("Not a Number for a Profile ID!"));
    in.profileSlots[0].number = QStringLiteral("101");
    in.profileSlots[0].aveWeight = QStringLiteral("2,0");
    EXPECT_EQ(ValidateBlockForm(in, {}).message, QStringLiteral("No decimal values allowed!"));
    // Restores the period so that later tests see the symbol they assume.
    SetDecimalSymbol(QLatin1Char('.'));
}

using BlockValidationDb = tilmtest::EnvTest;

// A new season file holds only the links inserted here: block 3 West has profile 11, while profile
// 12 points at block 4, which has no Block row, so its name comes back empty.
TEST_F(BlockValidationDb, ProfileLinksNameTheirBlocks) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc) VALUES (3, 'West')"));
    db.exec(
        QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (3, 11), (4, 12)"));
    const ProfileLinks links = ReadProfileLinks(db);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links.at(11).blockId, 3);
    EXPECT_EQ(links.at(11).blockName, QStringLiteral("West"));
    EXPECT_EQ(links.at(12).blockName, QString());
}
