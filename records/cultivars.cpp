/*
 * Validates, stores and deletes cultivars, each with twelve development stages kept as CultiData
 * rows under its Cultivar_No. ValidateCultivar fills blank percentages and then stops at the first
 * failing check, returning the message, title, field and 1-based stage. SaveCultivar writes the
 * Cultivar row and rewrites every stage row. DeleteCultivar removes both. A description matching
 * DEFAULT in any letter case is never renamed or deleted.
 */
#include "cultivars.h"

#include "modgen.h"
#include "numerictext.h"

namespace tilm {

bool IsProtectedCultivar(const QString& desc) {
    // Only the letters' case is ignored, not blanks: " Default" is not protected because the text
    // is not trimmed.
    return desc.toUpper() == QLatin1String("DEFAULT");
}

std::array<QDate, kCultivarStages> DefaultStageStarts(const QDate& seasonStart) {
    std::array<QDate, kCultivarStages> d;
    // Index k is stage k + 1, so a season starting 15 March gives stage 1 on 15 March and stage 3
    // on 15 May.
    for (int k = 0; k < kCultivarStages; ++k) d[k] = seasonStart.addMonths(k);
    return d;
}

CultivarCheck ValidateCultivar(CultivarInput& input) {
    const QString invalid = QStringLiteral("Invalid value");
    if (input.desc.trimmed().isEmpty())
        return {false, QStringLiteral("Please Enter a Cultivar Description!"),
                QStringLiteral("No Cultivar Description"), CultivarField::Desc, 0};
    // Blanks are filled before any number check, so an empty U-Refill box reads as 0 and an empty
    // L-Refill box as 100. The caller's input keeps these values whatever the result.
    for (CultivarStageInput& s : input.stages) {
        if (s.full.trimmed().isEmpty()) s.full = QStringLiteral("0");
        if (s.refill.trimmed().isEmpty()) s.refill = QStringLiteral("100");
    }
    // Format checks cover all stages before any comparison runs, so NumericValue below only sees
    // texts that IsNumericText accepted.
    for (int n = 1; n <= kCultivarStages; ++n) {
        const CultivarStageInput& s = input.stages[n - 1];
        if (!IsNumericText(s.full))
            return {false,
                    QStringLiteral(
                        "Invalid Numeric value (U-Refill%) for Cultivar Development Stage #%1")
                        .arg(n),
                    invalid, CultivarField::Full, n};
        if (!IsNumericText(s.refill))
            return {
                false,
                QStringLiteral("Invalid Numeric value (Refill%) for Cultivar Development Stage #%1")
                    .arg(n),
                invalid, CultivarField::Refill, n};
    }
    for (int n = 1; n <= kCultivarStages; ++n) {
        const CultivarStageInput& s = input.stages[n - 1];
        // A stage passes only when L-Refill is strictly above U-Refill. The filled defaults (0 and
        // 100) pass, while equal values such as 50 and 50 fail.
        if (!(NumericValue(s.refill) > NumericValue(s.full)))
            return {false, QStringLiteral("U-Refill% cannot be greater than the L-Refill%"),
                    QStringLiteral("Invalid U-Refill%"), CultivarField::Full, n};
    }
    // Start dates may be equal but never decrease. If stage 3 starts after stage 4, the check
    // reports stage 3 and names stages 3 and 4 in the message.
    for (int i = 1; i < kCultivarStages; ++i) {
        if (input.stages[i - 1].start > input.stages[i].start)
            return {false,
                    QStringLiteral("Start Date of Stage #%1 is overlapping into Stage #%2")
                        .arg(i)
                        .arg(i + 1),
                    QStringLiteral("Date Overlap"), CultivarField::Start, i};
    }
    // Default-constructed result: ok true, field None, stage 0.
    return {};
}

qint64 SaveCultivar(SqliteDb& db, qint64 cultivarNo, const CultivarInput& input) {
    Transaction t(db);
    qint64 no = cultivarNo;
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT Cultivar_Desc FROM Cultivar WHERE Cultivar_No = ?1"), {cultivarNo});
    // No stored row for the number, e.g. -1, means a new cultivar, whose number then comes from
    // the insert's row id.
    if (!stored.isValid()) {
        db.exec(QStringLiteral("INSERT INTO Cultivar (Cultivar_Desc) VALUES (?1)"), {input.desc});
        no = db.lastInsertId();
    } else if (!IsProtectedCultivar(stored.toString())) {
        db.exec(QStringLiteral("UPDATE Cultivar SET Cultivar_Desc = ?1 WHERE Cultivar_No = ?2"),
                {input.desc, no});
    }
    // Stages are replaced wholesale: every old row of the cultivar goes, then all twelve are
    // inserted in array order.
    db.exec(QStringLiteral("DELETE FROM CultiData WHERE Cultivar_No = ?1"), {no});
    Statement ins =
        db.prepare(QStringLiteral("INSERT INTO CultiData (Cultivar_No, CultiData_Desc, "
                                  "CultiData_Start, CultiData_Full, CultiData_reFill) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const CultivarStageInput& s : input.stages) {
        // The one prepared statement is reset before each stage is bound again. A text that is not
        // a number is stored as 0 by NumericValue.
        ins.reset();
        ins.bindAll({no, s.name, DbDate(s.start), NumericValue(s.full), NumericValue(s.refill)});
        ins.exec();
    }
    t.commit();
    return no;
}

void DeleteCultivar(SqliteDb& db, qint64 cultivarNo) {
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT Cultivar_Desc FROM Cultivar WHERE Cultivar_No = ?1"), {cultivarNo});
    // The protection check runs before the transaction opens. An unknown number passes and the
    // deletes match no rows.
    if (stored.isValid() && IsProtectedCultivar(stored.toString()))
        throw DbError(QStringLiteral("You cannot delete the (Default) cultivar!"));
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM Cultivar WHERE Cultivar_No = ?1"), {cultivarNo});
    db.exec(QStringLiteral("DELETE FROM CultiData WHERE Cultivar_No = ?1"), {cultivarNo});
    t.commit();
}

}  // namespace tilm
