/*
 * Tests ValidateCultivar against a table of changes to one valid input, then saving, loading,
 * finding and deleting cultivars in a season database. sample() builds the valid input: named
 * stages starting on the default dates from 1 July 2024, each with full "20" and refill "50". The
 * database tests check the decimal symbol used on save, that a second save updates the same
 * cultivar, which stage is in force on a date, and that cultivar 1 and any cultivar named
 * "default" stay protected.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cultivars.h"
#include "modgen.h"
#include "sensortables.h"
#include "testenv.h"

using namespace tilm;

namespace {
CultivarInput sample() {
    CultivarInput in;
    in.desc = QStringLiteral("Apples");
    const auto starts = DefaultStageStarts(QDate(2024, 7, 1));
    for (int k = 0; k < kCultivarStages; ++k) {
        in.stages[k].name = QStringLiteral("S%1").arg(k + 1);
        in.stages[k].start = starts[k];
        in.stages[k].full = QStringLiteral("20");
        in.stages[k].refill = QStringLiteral("50");
    }
    return in;
}
}  // namespace

TEST(CultivarChecks, OrderAndMessages) {
    SetDecimalSymbol(QLatin1Char('.'));
    // The expected stage is numbered from one, so a fault in stages[1] is reported as stage 2, and
    // 0 goes with no fault.
    struct Case {
        const char* what;
        std::function<void(CultivarInput&)> change;
        QString message;
        CultivarField field;
        int stage;
    };
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, {}, CultivarField::None, 0},
        {"no description", [](auto& in) { in.desc = QStringLiteral("  "); },
         QStringLiteral("Please Enter a Cultivar Description!"), CultivarField::Desc, 0},
        {"L-Refill text in stage 2 before U-Refill text in stage 5",
         [](auto& in) {
             in.stages[4].full = "x";
             in.stages[1].refill = "y";
         },
         QStringLiteral("Invalid Numeric value (Refill%) for Cultivar Development Stage #2"),
         CultivarField::Refill, 2},
        {"U-Refill first within a stage",
         [](auto& in) {
             in.stages[2].full = "x";
             in.stages[2].refill = "y";
         },
         QStringLiteral("Invalid Numeric value (U-Refill%) for Cultivar Development Stage #3"),
         CultivarField::Full, 3},
        {"equal percentages", [](auto& in) { in.stages[6].full = "50"; },
         QStringLiteral("U-Refill% cannot be greater than the L-Refill%"), CultivarField::Full, 7},
        {"negative and above 100 pass",
         [](auto& in) {
             in.stages[0].full = "-5";
             in.stages[0].refill = "150";
         },
         {},
         CultivarField::None,
         0},
        {"stage 4 a day before stage 3",
         [](auto& in) { in.stages[3].start = in.stages[2].start.addDays(-1); },
         QStringLiteral("Start Date of Stage #3 is overlapping into Stage #4"),
         CultivarField::Start, 3},
        {"same day passes",
         [](auto& in) { in.stages[3].start = in.stages[2].start; },
         {},
         CultivarField::None,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CultivarInput in = sample();
        c.change(in);
        const CultivarCheck r = ValidateCultivar(in);
        EXPECT_EQ(r.ok, c.message.isEmpty());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.stage, c.stage);
    }
    // Validation fills blank values in the input it is given: a blank full becomes "0" and an
    // empty refill "100".
    CultivarInput blanks = sample();
    blanks.stages[5].full = QStringLiteral(" ");
    blanks.stages[5].refill.clear();
    EXPECT_TRUE(ValidateCultivar(blanks).ok);
    EXPECT_EQ(blanks.stages[5].full, QStringLiteral("0"));
    EXPECT_EQ(blanks.stages[5].refill, QStringLiteral("100"));
    // The twelfth default start, 1 June 2025, falls eleven months after the 1 July 2024 base.
    EXPECT_EQ(DefaultStageStarts(QDate(2024, 7, 1))[11], QDate(2025, 6, 1));
}

using CultivarDb = tilmtest::EnvTest;

TEST_F(CultivarDb, SaveReplacesStagesAndGivesTheStageInForce) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    // With ',' as the decimal symbol, "12,5" is stored as 12.5 and read back after the symbol is
    // set to '.'.
    SetDecimalSymbol(QLatin1Char(','));
    CultivarInput in = sample();
    in.stages[1].full = QStringLiteral("12,5");
    // An id of -1 creates a new cultivar, and the new number is never 1, the number of the default
    // cultivar.
    const qint64 no = SaveCultivar(db, -1, in);
    EXPECT_NE(no, 1);
    in.stages[0].name = QStringLiteral("First");
    EXPECT_EQ(SaveCultivar(db, no, in), no);  // a second save updates the same cultivar
    SetDecimalSymbol(QLatin1Char('.'));

    const auto stages = LoadCultivarStages(db, no);
    ASSERT_EQ(stages.size(), 12u);
    EXPECT_EQ(stages[0].desc, QStringLiteral("First"));
    EXPECT_EQ(stages[1].full, 12.5);
    EXPECT_EQ(CultivarDescription(db, no), QStringLiteral("Apples"));

    // No stage applies before the first start. After that the stage in force is the latest one
    // started: 31 August is still S2, 1 September is S3, and any later date stays on S12.
    EXPECT_FALSE(StageInForce(stages, QDate(2024, 6, 30)));
    EXPECT_EQ(StageInForce(stages, QDate(2024, 7, 1))->desc, QStringLiteral("First"));
    EXPECT_EQ(StageInForce(stages, QDate(2024, 8, 31))->desc, QStringLiteral("S2"));
    EXPECT_EQ(StageInForce(stages, QDate(2024, 9, 1))->desc, QStringLiteral("S3"));
    EXPECT_EQ(StageInForce(stages, QDate(2026, 1, 1))->desc, QStringLiteral("S12"));

    DeleteCultivar(db, no);
    // A deleted cultivar gives an empty description and no stages.
    EXPECT_EQ(CultivarDescription(db, no), QString());
    EXPECT_TRUE(LoadCultivarStages(db, no).empty());
}

TEST_F(CultivarDb, TheDefaultCultivarIsProtected) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    CultivarInput in = sample();
    in.desc = QStringLiteral("Renamed");
    // Saving over cultivar 1 changes neither its description nor its stages.
    SaveCultivar(db, 1, in);
    EXPECT_EQ(CultivarDescription(db, 1), QStringLiteral("DEFAULT"));
    EXPECT_EQ(LoadCultivarStages(db, 1)[0].desc, QStringLiteral("S1"));
    EXPECT_THROW(DeleteCultivar(db, 1), DbError);
    in.desc = QStringLiteral("default");
    // "default" in any letter case counts as protected, so this new cultivar cannot be deleted
    // either.
    const qint64 no = SaveCultivar(db, -1, in);
    EXPECT_TRUE(IsProtectedCultivar(CultivarDescription(db, no)));
    EXPECT_THROW(DeleteCultivar(db, no), DbError);
    EXPECT_EQ(LoadCultivarStages(db, 1).size(), 12u);
}
