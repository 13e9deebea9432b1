/*
 * Checks the block dialog entries in a fixed order and returns the first failure as a
 * BlockValidation. A failure carries the message, a title, the field and slot that get the focus,
 * the root band, and the box caption built by BlockFieldCaption. BlockValidationText adds a line
 * naming the box when the message does not already name it. ReadProfileLinks maps each linked
 * profile to its block, so the form can refuse numbers that another block already uses. The
 * validation also rewrites some boxes in `input` (empty roots, AVE weight and RAW length), and
 * those changes stay even when a later check fails.
 */
#include "blockvalidation.h"

#include <map>

#include "mlstrings.h"
#include "modgen.h"
#include "numerictext.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Accepts only ASCII letters, digits, space and parentheses. For example, "Block-1" fails on '-',
// and accented letters also fail.
bool allowedNameChar(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '(' || u == ')' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
           (u >= 'a' && u <= 'z');
}

BlockValidation fail(const QString& message, const QString& title,
                     BlockField field = BlockField::None, int slot = -1, int band = -1) {
    // The caption is derived from the field. For BlockField::None it is empty, so
    // BlockValidationText shows the bare message.
    return BlockValidation{
        false, message, title, field, slot, band, BlockFieldCaption(field, slot, band)};
}

// A number that passed the checks above but that the box cannot hold as typed.
BlockValidation refuse(NumberRefusal refusal, const NumberLimits& limits, BlockField field,
                       int slot) {
    // The band is -1 because refusals come only from the AVE weight and RAW length boxes.
    const QString caption = BlockFieldCaption(field, slot, -1);
    return BlockValidation{false,
                           NumberRefusalMessage(caption, refusal, limits),
                           QStringLiteral("Invalid Value!"),
                           field,
                           slot,
                           -1,
                           caption};
}

const QString kInvalidValue = QStringLiteral("Invalid Value!");
const QString kNotNumeric = QStringLiteral("Please enter a valid numerical value ");
const QString kNotPositive = QStringLiteral("Please enter a positive numerical value ");
const QString kNotAboveZero = QStringLiteral("Please enter a value greater than 0");

}  // namespace

QString BlockFieldCaption(BlockField field, int slot, int band) {
    // The string ids of the dialog's column headings.
    static const std::map<BlockField, int> headings = {
        {BlockField::Name, 135}, {BlockField::Number, 131},    {BlockField::Hardware, 115},
        {BlockField::Root, 118}, {BlockField::AveWeight, 116}, {BlockField::RawLength, 129},
        {BlockField::Unit, 129}, {BlockField::Volt, 659},      {BlockField::Dist, 658}};
    // A field that is not in the map, such as None, has no caption.
    const auto heading = headings.find(field);
    if (heading == headings.end()) return QString();
    QString box = LoadText(heading->second).trimmed();
    // Root captions add the depth label stored under SenDepth10..SenDepth100, defaulting to the
    // depth itself: band 0 reads SenDepth10 (default 10), and band 9 reads SenDepth100 (default
    // 100).
    if (field == BlockField::Root)
        box += QLatin1Char(' ') + GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                                             QStringLiteral("SenDepth%1").arg(10 * (band + 1)),
                                             10 * (band + 1));
    static const int rows[3] = {134, 133, 132};
    // Name and Unit appear once in the dialog, so they get no slot prefix. Slot 0 is prefixed by
    // heading 134, slot 2 by heading 132.
    if (field == BlockField::Name || field == BlockField::Unit || slot < 0 || slot > 2) return box;
    return LoadText(rows[slot]).trimmed() + QStringLiteral(", ") + box;
}

QString BlockValidationText(const BlockValidation& v) {
    switch (v.field) {
        case BlockField::Number:
        case BlockField::Root:
        case BlockField::AveWeight:
        case BlockField::RawLength:
        case BlockField::Volt:
        case BlockField::Dist:
            break;
        default:
            return v.message;  // the message says what to choose
    }
    // A successful result, an empty caption or a message that already contains the caption are
    // returned unchanged.
    if (v.ok || v.box.isEmpty() || v.message.contains(v.box)) return v.message;
    return v.message.trimmed() + QLatin1Char('\n') + LoadText(1765).arg(v.box);
}

ProfileLinks ReadProfileLinks(SqliteDb& db) {
    ProfileLinks links;
    Statement st = db.prepare(
        QStringLiteral("SELECT bp.Profile_ID, bp.Block_ID, b.Block_Desc FROM Block_Profile bp "
                       "LEFT JOIN Block b ON b.Block_ID = bp.Block_ID ORDER BY bp.rowid"));
    while (st.step()) {
        const qint64 profile = st.toInt(0);
        // With several links for one profile, the one with the lowest rowid is kept. A link whose
        // block row is gone gets an empty name through the LEFT JOIN.
        if (links.count(profile)) continue;  // the first link read counts
        links[profile] = ProfileLink{st.toInt(1), st.isNull(2) ? QString() : st.toText(2)};
    }
    return links;
}

BlockValidation ValidateBlockForm(BlockFormInput& input, const ProfileLinks& links) {
    const QString notValidNumber = QStringLiteral("Not a valid Profile Number!");

    // 1, 2: the name.
    if (input.name.trimmed().isEmpty())
        return fail(QStringLiteral("Please Enter a Block Name!"), QStringLiteral("No Block Name"),
                    BlockField::Name);
    // Every character is checked, including leading and trailing spaces.
    for (QChar c : input.name)
        if (!allowedNameChar(c))
            return fail(QStringLiteral(
                            "Only allowed characters are: (), numbers, and alphabet characters!"),
                        QStringLiteral("Illegal Characters in name!"), BlockField::Name);

    // 3: at least one profile.
    std::array<bool, 3> filled{};
    std::array<qint64, 3> number{};
    for (int i = 0; i < 3; ++i) filled[i] = !input.profileSlots[i].number.trimmed().isEmpty();
    if (!filled[0] && !filled[1] && !filled[2])
        return fail(QStringLiteral("Please Select/Enter at least one Profile No!"),
                    QStringLiteral("No Profiles Selected/Entered!"));

    // 4: numbers.
    for (int i = 0; i < 3; ++i) {
        if (!filled[i]) continue;
        const QString text = input.profileSlots[i].number.trimmed();
        // A number containing the decimal symbol is refused even when its value is whole, such as
        // "12.0".
        if (!IsNumericText(text) || text.contains(DecimalSymbol()))
            return fail(QStringLiteral("Not a Number for a Profile ID!"), notValidNumber,
                        BlockField::Number, i);
        // This catches "0", "00" and any other text whose value is zero.
        if (NumericValue(text) == 0)
            return fail(QStringLiteral("0 is not a valid Profile ID!"), notValidNumber,
                        BlockField::Number, i);
        const std::optional<qint64> n = ParseProfileNumber(text);
        if (!n) return fail(LoadText(1790), notValidNumber, BlockField::Number, i);
        number[i] = *n;
    }

    // 5: no number twice in the block.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (filled[a] && filled[b] && number[a] == number[b])
                return fail(
                    QStringLiteral("You may not have duplicate profile ID's within a block!"),
                    QStringLiteral("No Duplicate Profile ID's Allowed!"), BlockField::Number, b);

    // 6: numbers linked to other blocks.
    const qint64 edited = input.formMode == 1 ? input.editedBlockId : 0;
    // In edit mode, links to the edited block itself are allowed. In add mode, or in edit mode
    // with no block chosen, any existing link fails.
    for (int i = 0; i < 3; ++i) {
        if (!filled[i]) continue;
        const auto it = links.find(number[i]);
        if (it == links.end()) continue;
        if (edited != 0 && it->second.blockId == edited) continue;
        return fail(input.profileSlots[i].number.trimmed() +
                        QStringLiteral(" is already linked to ") + it->second.blockName,
                    QStringLiteral("Cannot use profiles already linked to other blocks!"));
    }

    // 7: probe kind, root shares and AVE weight of each filled slot.
    for (int i = 0; i < 3; ++i) {
        if (!filled[i]) continue;
        BlockSlotInput& s = input.profileSlots[i];
        if (s.hardwareId == 0)
            return fail(
                QStringLiteral("Please select a Hardware Device for profile ") + s.number.trimmed(),
                QStringLiteral("No hardware device selected!"), BlockField::Hardware, i);
        for (int k = 0; k < 10; ++k) {
            // The "0" written here stays in `input` and is what MakeBlockRecord later reads.
            if (s.roots[k].isEmpty()) s.roots[k] = QStringLiteral("0");
            if (!IsNumericText(s.roots[k]))
                return fail(kNotNumeric, kInvalidValue, BlockField::Root, i, k);
            if (NumericValue(s.roots[k]) < 0)
                return fail(kNotPositive, kInvalidValue, BlockField::Root, i, k);
        }
        if (s.aveWeight.isEmpty()) s.aveWeight = QStringLiteral("1");
        if (!IsNumericText(s.aveWeight))
            return fail(kNotNumeric, kInvalidValue, BlockField::AveWeight, i);
        if (s.aveWeight.contains(DecimalSymbol()))
            return fail(QStringLiteral("No decimal values allowed!"), kInvalidValue,
                        BlockField::AveWeight, i);
        if (NumericValue(s.aveWeight) <= 0)
            return fail(kNotPositive, kInvalidValue, BlockField::AveWeight, i);
        // "1e-1" has no decimal symbol but is no whole number either.
        const NumberLimits weight{std::nullopt, std::nullopt, true};
        // No bounds are set, only whole-number typing, so the refusal can only come from the typed
        // form.
        const TypedNumber w = ReadTypedNumber(s.aveWeight, weight);
        if (!w.ok()) return refuse(w.refusal, weight, BlockField::AveWeight, i);
    }

    // 8: RAW lengths of every slot, and the unit after the first one.
    for (int i = 0; i < 3; ++i) {
        BlockSlotInput& s = input.profileSlots[i];
        // RAW length is checked for all three slots, filled or not, and the trimmed text is
        // written back.
        s.rawLength = s.rawLength.trimmed();
        if (s.rawLength.isEmpty()) s.rawLength = QStringLiteral("0");
        if (!IsNumericText(s.rawLength))
            return fail(kNotNumeric, kInvalidValue, BlockField::RawLength, i);
        if (NumericValue(s.rawLength) < 0)
            return fail(kNotPositive, kInvalidValue, BlockField::RawLength, i);
        // The profile row holds a whole number up to 32767; the value is
        // checked as typed, before it becomes a whole number.
        const NumberLimits raw{0.0, double(kMaxRawLength), true};
        // Limits are 0..32767 with whole-number typing. The value is checked as typed and is only
        // rounded later, in MakeBlockRecord.
        const TypedNumber n = ReadTypedNumber(s.rawLength, raw);
        if (!n.ok()) return refuse(n.refusal, raw, BlockField::RawLength, i);
        // The unit is checked inside the loop once slot 0 has passed. A unit error therefore comes
        // after slot 0's RAW length errors but before those of slots 1 and 2.
        if (i == 0 && !input.unitId)
            return fail(QStringLiteral("Please Select A Unit of Measurement!"),
                        QStringLiteral("No Measurement Unit Selected!"), BlockField::Unit);
    }

    // 9, 10: the plant sensor's range.
    for (int i = 0; i < 3; ++i) {
        const BlockSlotInput& s = input.profileSlots[i];
        // Only slots with the plant sensor set are checked, even if their profile number is empty.
        if (!s.fytomark) continue;
        if (!IsNumericText(s.volt)) return fail(kNotNumeric, kInvalidValue, BlockField::Volt, i);
        if (NumericValue(s.volt) <= 0)
            return fail(kNotAboveZero, kInvalidValue, BlockField::Volt, i);
    }
    // All volt values are checked before any distance, so a bad volt in slot 2 is reported before
    // a bad distance in slot 0.
    for (int i = 0; i < 3; ++i) {
        const BlockSlotInput& s = input.profileSlots[i];
        if (!s.fytomark) continue;
        if (!IsNumericText(s.dist)) return fail(kNotNumeric, kInvalidValue, BlockField::Dist, i);
        if (NumericValue(s.dist) <= 0)
            return fail(kNotAboveZero, kInvalidValue, BlockField::Dist, i);
    }
    // A default BlockValidation has ok set and no field, and it is returned only when every check
    // has passed.
    return BlockValidation{};
}

}  // namespace tilm
