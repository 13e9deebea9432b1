/*
 * Saves a block and the three profiles linked to it in one database transaction, together with
 * renames of pending readings files that are reversed if the save does not complete. SaveNewBlock,
 * SaveEditedBlock and SaveBlockProfiles each create a PendingFileMoves, then a Transaction, then
 * call saveProfiles, commit and call finish. If any step throws before finish, the destructor of
 * PendingFileMoves puts the files back. saveProfiles first sets aside the readings of renumbered
 * slots, then writes the profile rows, moves the readings into the new numbers' tables and
 * rebuilds the Block_Profile links. The remaining functions read rows and lists for the block
 * dialog and keep the RG Active switch in the user settings.
 */
#include "blocksave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "mlstrings.h"
#include "modgen.h"
#include "numerictext.h"
#include "programfolder.h"
#include "schema.h"
#include "usersettings.h"

namespace tilm {

namespace {

// File moves made during a save; undone unless the save completes.
class PendingFileMoves {
  public:
    PendingFileMoves() = default;
    PendingFileMoves(const PendingFileMoves&) = delete;
    PendingFileMoves& operator=(const PendingFileMoves&) = delete;
    // Runs when the save function leaves. In each save function the Transaction is declared after
    // this object, so it is destroyed first, and the files are put back afterwards.
    ~PendingFileMoves() {
        if (!m_finished) undo();
    }

    // The pending readings of profile `from` become those of profile `to`.
    // When `to` already has a file, the lines of `from` are appended to it.
    void move(qint64 from, qint64 to) {
        const QString src = PendingReadingsFilePath(from);
        const QString dst = PendingReadingsFilePath(to);
        // With no pending file for `from` there is nothing to move, and no step is recorded.
        if (!QFileInfo::exists(src)) return;
        if (!QFileInfo::exists(dst)) {
            // QFile::rename refuses to replace an existing file, which is why the case where `dst`
            // exists takes the merge path below.
            if (!QFile::rename(src, dst)) throw DbError(LoadText(1791).arg(src, dst));
            m_done.push_back(Step{src, dst, QByteArray(), false});
            return;
        }
        QByteArray original, extra;
        readAll(dst, original);
        readAll(src, extra);
        QByteArray merged = original;
        // The two files are joined with a line break. For example, original "a,b" without a final
        // newline becomes "a,b\r\n" followed by the extra lines. An empty original, or one that
        // already ends in '\n', is joined unchanged.
        if (!merged.isEmpty() && !merged.endsWith('\n')) merged += "\r\n";
        merged += extra;
        // The source is parked under a name no readings list shows.
        const QString parked = src + QStringLiteral(".moved");
        // A parked file left over from an earlier save would make the rename below fail, so it is
        // removed first.
        QFile::remove(parked);
        // The source is parked before the target is rewritten. Each step is recorded as soon as it
        // succeeds, so undo reverses exactly the steps that happened: it restores the target's
        // former contents, then renames the parked file back.
        if (!QFile::rename(src, parked)) throw DbError(LoadText(1792).arg(src));
        m_done.push_back(Step{src, parked, QByteArray(), false});
        writeAll(dst, merged);
        m_done.push_back(Step{QString(), dst, original, true});
        // Parked files are deleted only in finish, so they stay on disk until the database commit
        // has succeeded.
        m_parked << parked;
    }

    // The save is stored: parked sources go.
    void finish() {
        m_finished = true;
        // Removal failures are ignored, because the save is already committed.
        for (const QString& p : m_parked) QFile::remove(p);
    }

  private:
    struct Step {
        QString from;  // renamed from (empty for rewrites)
        QString to;
        QByteArray original;  // rewrites: the former contents
        bool rewrite = false;
    };

    static void readAll(const QString& path, QByteArray& out) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw DbError(LoadText(1793).arg(path));
        out = f.readAll();
    }
    static void writeAll(const QString& path, const QByteArray& data) {
        QSaveFile f(path);
        // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed
        // write leaves the target as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
            throw DbError(LoadText(1794).arg(path));
    }

    // Reverses the recorded steps from last to first. A failed rewrite or rename is swallowed
    // because this runs from the destructor, possibly while an exception is already propagating.
    void undo() {
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
            if (it->rewrite) {
                try {
                    writeAll(it->to, it->original);
                } catch (const DbError&) {
                }
            } else {
                QFile::rename(it->to, it->from);
            }
        }
        // Clearing the steps makes a second undo do nothing.
        m_done.clear();
    }

    std::vector<Step> m_done;
    QStringList m_parked;
    bool m_finished = false;
};

// Matches a staged row `m` against a target row `t` by date and time. It is used inside the EXISTS
// subqueries below, which alias their tables `m` and `t`.
const QString kReadingKey =
    QStringLiteral("t.Reading_Date = m.Reading_Date AND t.Reading_Time = m.Reading_Time");

// Gives one temporary table per slot index; for example, slot 2 uses tilm_move_2.
QString stagingTable(int slot) {
    return QStringLiteral("tilm_move_%1").arg(slot);
}

bool profileExists(SqliteDb& db, qint64 id) {
    return db.scalar(QStringLiteral("SELECT 1 FROM Profile WHERE Profile_ID = ?1"), {id}).isValid();
}

// Parameters are positional. ?1..?7 are the scalar fields, and the loop binds Root_Dist_1 to ?8
// through Root_Dist_10 to ?17, so the id is ?18. The order of `p` must follow this exactly. The
// offset is stored negated, and Temp_Type_Min and Temp_Type_Max are always written as 0 and 100.
void writeProfileValues(SqliteDb& db, qint64 id, const ProfileSlot& s) {
    QString sql = QStringLiteral(
        "UPDATE Profile SET senFact = ?1, Hardware_ID = ?2, Irr_Reccom_Scale = ?3, temp_type = ?4, "
        "Temp_Type_Min = 0, Temp_Type_Max = 100, Plant_Range_Volt = ?5, Plant_Range_Dist = ?6, "
        "AVEWeight = ?7");
    for (int k = 1; k <= 10; ++k) sql += QStringLiteral(", Root_Dist_%1 = ?%2").arg(k).arg(k + 7);
    sql += QStringLiteral(" WHERE Profile_ID = ?18");
    Params p{-s.offset, s.hardwareId, s.rawLength, s.tempType, s.volt, s.dist, s.aveWeight};
    for (double r : s.roots) p.push_back(r);
    p.push_back(id);
    db.exec(sql, p);
}

void addProfile(SqliteDb& db, qint64 id, const ProfileSlot& s) {
    // Only the key is inserted here; every other column is filled by writeProfileValues.
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID) VALUES (?1)"), {id});
    writeProfileValues(db, id, s);
}

// Columns of `from` that `to` also has, ID left out unless asked for.
QString commonColumns(SqliteDb& db, const QString& from, const QString& to, bool withId) {
    // Names are compared without regard to case, keep the order of `from` and are quoted. For
    // example, if `from` has ID, Reading_Date and Extra and `to` lacks Extra, withId false yields
    // just the quoted Reading_Date.
    const QStringList target = db.columnNames(to);
    QStringList cols;
    for (const QString& c : db.columnNames(from)) {
        if (!withId && c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) continue;
        if (target.contains(c, Qt::CaseInsensitive)) cols << QuoteIdent(c);
    }
    return cols.join(QStringLiteral(", "));
}

void checkProfileNumber(qint64 id) {
    // Allows 0 (an unused slot) up to the largest 32-bit signed value.
    if (id < 0 || id > 2147483647LL) throw DbError(LoadText(1770).arg(id));
}

BlockSaveReport saveProfiles(SqliteDb& db, qint64 blockId,
                             const std::array<ProfileSlot, 3>& profileSlots,
                             PendingFileMoves& files) {
    BlockSaveReport report;
    // Every slot number is checked before anything is written.
    for (const ProfileSlot& s : profileSlots) checkProfileNumber(s.newProfileId);
    std::array<qint64, 3> old{};
    const std::vector<qint64> linked = ReadBlockProfileIds(db, blockId);
    // Old numbers come from the links in rowid order. Slots beyond the stored links keep 0, and
    // any link past the third is ignored.
    for (size_t i = 0; i < linked.size() && i < 3; ++i) old[i] = linked[i];

    // Every move takes the readings its old table held when the save began:
    // they are set aside first, so rows that one slot moves into a table are
    // never moved on by another slot.
    std::array<bool, 3> staged{};
    for (int i = 0; i < 3; ++i) {
        const qint64 n = profileSlots[i].newProfileId;
        // Nothing is staged for a slot that had no profile, for a cleared slot (its readings stay
        // in the old table) or for an unchanged number.
        if (old[i] == 0 || n == 0 || n == old[i]) continue;
        const QString from = ReadingsTableName(old[i]);
        if (!db.hasTable(from)) continue;
        // Drops a staging table that may be left over in the temp schema.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuoteIdent(stagingTable(i))));
        db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2")
                    .arg(QuoteIdent(stagingTable(i)), QuoteIdent(from)));
        // After this the old table is empty, and its rows exist only in staging until the second
        // loop puts them somewhere.
        db.exec(QStringLiteral("DELETE FROM %1").arg(QuoteIdent(from)));
        staged[i] = true;
    }

    for (int i = 0; i < 3; ++i) {
        const ProfileSlot& s = profileSlots[i];
        const qint64 n = s.newProfileId;
        if (n == 0) continue;  // empty or cleared: the link goes below
        if (n == old[i]) {
            // Same number. A missing row or table is made again so the link
            // never points at nothing.
            if (!profileExists(db, n))
                addProfile(db, n, s);
            else
                writeProfileValues(db, n, s);
            if (!db.hasTable(ReadingsTableName(n))) CreateReadingsTable(db, n);
            continue;
        }
        // This is decided before addProfile runs. It also controls whether the pending readings
        // file is moved further down.
        const bool newNumber = !profileExists(db, n);
        if (newNumber)
            addProfile(db, n, s);
        else
            writeProfileValues(db, n, s);

        const QString target = ReadingsTableName(n);
        const bool fresh = !db.hasTable(target);
        if (fresh) CreateReadingsTable(db, n);
        if (staged[i]) {
            const QString staging = QStringLiteral("temp.") + QuoteIdent(stagingTable(i));
            const QString source = ReadingsTableName(old[i]);
            if (fresh) {
                // A new table takes the rows with their ID values.
                const QString cols = commonColumns(db, stagingTable(i), target, true);
                db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                            .arg(QuoteIdent(target), cols, staging));
            } else {
                // A reading is identified by its date and time: one the
                // target already holds stays there, and the moving row goes
                // back to its own table.
                const QString back = commonColumns(db, stagingTable(i), source, true);
                const int kept = db.exec(
                    QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 m WHERE EXISTS "
                                   "(SELECT 1 FROM %4 t WHERE %5)")
                        .arg(QuoteIdent(source), back, staging, QuoteIdent(target), kReadingKey));
                // Example: five staged rows, two of whose date and time already exist in the
                // target. Two rows go back to the old table, the report gets {old, n, 2}, and the
                // other three are inserted into the target below.
                if (kept > 0) report.push_back({old[i], n, kept});
                // The ID column is left out here, so moved rows do not bring their old ID values
                // into a table that already has rows.
                const QString cols = commonColumns(db, stagingTable(i), target, false);
                db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 m WHERE NOT EXISTS "
                                       "(SELECT 1 FROM %1 t WHERE %4)")
                            .arg(QuoteIdent(target), cols, staging, kReadingKey));
            }
            db.exec(QStringLiteral("DROP TABLE %1").arg(staging));
        }
        // The pending file follows only when the slot had an old profile and the new number was
        // not a profile yet. If the number already existed, the old profile's file stays where it
        // is.
        if (newNumber && old[i] != 0) files.move(old[i], n);
    }

    // Links are rebuilt in slot order, skipping empty slots, and ReadBlockProfileIds later reads
    // them back in rowid order. Example: slots {0, 7, 9} store links 7 and 9, so the next save
    // sees old = {7, 9, 0}.
    db.exec(QStringLiteral("DELETE FROM Block_Profile WHERE Block_ID = ?1"), {blockId});
    for (const ProfileSlot& s : profileSlots)
        if (s.newProfileId != 0)
            db.exec(
                QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
                {blockId, s.newProfileId});
    return report;
}

void ensurePercepColumn(SqliteDb& db, qint64 blockId) {
    // Each block has its own REAL column in Percep; it is added only when it is missing.
    if (!db.hasColumn(QStringLiteral("Percep"), PercepColumnName(blockId)))
        db.addColumn(QStringLiteral("Percep"), PercepColumnName(blockId), QStringLiteral("REAL"));
}

}  // namespace

// Turns dialog text into stored values. An empty or unparsable profile number becomes 0 (unused
// slot). RAW length is rounded half to even: "2.5" gives 2 and "3.5" gives 4. Without the plant
// sensor, tempType, volt and dist are all 0. An empty AVE weight becomes "1".
BlockRecord MakeBlockRecord(const BlockFormInput& input) {
    BlockRecord r;
    r.desc = input.name;
    r.cultivarNo = input.cultivarNo;
    r.irrReccomId = input.unitId.value_or(0);
    r.rgActive = input.rgActive;
    for (int i = 0; i < 3; ++i) {
        const BlockSlotInput& in = input.profileSlots[i];
        ProfileSlot& s = r.profileSlots[i];
        s.newProfileId =
            in.number.trimmed().isEmpty() ? 0 : ParseProfileNumber(in.number).value_or(0);
        s.offset = in.offset;
        s.hardwareId = in.hardwareId;
        s.rawLength = int(RoundHalfEven(NumericValue(in.rawLength)));
        for (int k = 0; k < 10; ++k) s.roots[k] = NumericValue(in.roots[k]);
        s.tempType = in.fytomark ? 1 : 0;
        s.volt = in.fytomark ? NumericValue(in.volt) : 0;
        s.dist = in.fytomark ? NumericValue(in.dist) : 0;
        s.aveWeight =
            in.aveWeight.trimmed().isEmpty() ? QStringLiteral("1") : in.aveWeight.trimmed();
    }
    return r;
}

qint64 SaveNewBlock(SqliteDb& db, const BlockRecord& record) {
    PendingFileMoves files;
    Transaction t(db);
    // The new block's Block_ID is taken from lastInsertId, so nothing may insert between this
    // statement and that call.
    db.exec(QStringLiteral(
                "INSERT INTO Block (Block_Desc, Cultivar_No, Irr_Reccom_ID) VALUES (?1, ?2, ?3)"),
            {record.desc, record.cultivarNo, record.irrReccomId});
    const qint64 id = db.lastInsertId();
    ensurePercepColumn(db, id);
    saveProfiles(db, id, record.profileSlots, files);
    t.commit();
    files.finish();
    // The RG Active setting is written only after commit and finish, so a failed save leaves it
    // unchanged. It is not part of the transaction.
    SaveRGActive(id, record.rgActive);
    return id;
}

BlockSaveReport SaveEditedBlock(SqliteDb& db, qint64 blockId, const BlockRecord& record) {
    PendingFileMoves files;
    Transaction t(db);
    const int changed = db.exec(QStringLiteral("UPDATE Block SET Block_Desc = ?1, Cultivar_No = "
                                               "?2, Irr_Reccom_ID = ?3 WHERE Block_ID = ?4"),
                                {record.desc, record.cultivarNo, record.irrReccomId, blockId});
    // A block that no longer exists updates no row. The error is thrown before any profile is
    // touched.
    if (changed == 0) throw DbError(LoadText(1771).arg(blockId));
    ensurePercepColumn(db, blockId);
    BlockSaveReport report = saveProfiles(db, blockId, record.profileSlots, files);
    t.commit();
    files.finish();
    SaveRGActive(blockId, record.rgActive);
    return report;
}

// Unlike the other two saves, this touches neither the Block row, nor the Percep column, nor the
// RG Active setting.
BlockSaveReport SaveBlockProfiles(SqliteDb& db, qint64 blockId,
                                  const std::array<ProfileSlot, 3>& profileSlots) {
    PendingFileMoves files;
    Transaction t(db);
    BlockSaveReport report = saveProfiles(db, blockId, profileSlots, files);
    t.commit();
    files.finish();
    return report;
}

QString KeptReadingsMessage(const BlockSaveReport& report) {
    QStringList lines;
    for (const KeptReadings& k : report)
        lines << LoadText(1768).arg(k.count).arg(k.fromProfile).arg(k.toProfile);
    return lines.join(QLatin1Char('\n'));
}

// Profile rows and readings tables are left in place, so the block's profiles become free
// profiles.
void DeleteBlock(SqliteDb& db, qint64 blockId) {
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM Block WHERE Block_ID = ?1"), {blockId});
    db.exec(QStringLiteral("DELETE FROM Block_Profile WHERE Block_ID = ?1"), {blockId});
    if (db.hasColumn(QStringLiteral("Percep"), PercepColumnName(blockId)))
        db.dropColumn(QStringLiteral("Percep"), PercepColumnName(blockId));
    t.commit();
}

// A missing setting reads as "0". Only the value 1 counts as active.
bool ReadRGActive(qint64 blockId) {
    return SettingToInt(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                   QStringLiteral("RGActive_%1").arg(blockId),
                                   QStringLiteral("0"))) == 1;
}

void SaveRGActive(qint64 blockId, bool active) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RGActive_%1").arg(blockId),
                active ? QStringLiteral("1") : QStringLiteral("0"));
}

QString PendingReadingsFilePath(qint64 profileId) {
    return DataFolder() + QStringLiteral("Rivasonde/%1.csv").arg(profileId);
}

std::vector<qint64> ReadBlockProfileIds(SqliteDb& db, qint64 blockId) {
    std::vector<qint64> ids;
    Statement st = db.prepare(
        QStringLiteral("SELECT Profile_ID FROM Block_Profile WHERE Block_ID = ?1 ORDER BY rowid"));
    st.bind(1, blockId);
    while (st.step()) ids.push_back(st.toInt(0));
    return ids;
}

// Lists every profile that no block links to, in ascending order.
std::vector<qint64> ReadFreeProfiles(SqliteDb& db) {
    std::vector<qint64> ids;
    Statement st =
        db.prepare(QStringLiteral("SELECT Profile_ID FROM Profile WHERE Profile_ID NOT IN (SELECT "
                                  "Profile_ID FROM Block_Profile) "
                                  "ORDER BY Profile_ID"));
    while (st.step()) ids.push_back(st.toInt(0));
    return ids;
}

std::vector<ListEntry> ReadIrrReccomList(SqliteDb& db) {
    std::vector<ListEntry> list;
    Statement st =
        db.prepare(QStringLiteral("SELECT Irr_Reccom_Desc, Irr_Reccom_ID FROM Irr_Reccom"));
    while (st.step()) list.push_back({st.toText(0), st.toInt(1)});
    return list;
}

std::vector<ListEntry> ReadActiveHardwareList(SqliteDb& db) {
    std::vector<ListEntry> list;
    Statement st =
        db.prepare(QStringLiteral("SELECT Hardware_Desc, Hardware_ID FROM Hardware_Type WHERE "
                                  "Active <> 0 ORDER BY Hardware_ID"));
    while (st.step()) list.push_back({st.toText(0), st.toInt(1)});
    return list;
}

std::optional<BlockRow> ReadBlockRow(SqliteDb& db, qint64 blockId) {
    Statement st = db.prepare(QStringLiteral(
        "SELECT Block_Desc, Cultivar_No, Irr_Reccom_ID FROM Block WHERE Block_ID = ?1"));
    st.bind(1, blockId);
    // Returns nullopt when no row has this Block_ID.
    if (!st.step()) return std::nullopt;
    BlockRow r;
    r.desc = st.toText(0);
    // A NULL column leaves its optional empty, which is different from 0.
    if (!st.isNull(1)) r.cultivarNo = st.toInt(1);
    if (!st.isNull(2)) r.irrReccomId = st.toInt(2);
    return r;
}

std::optional<ProfileRow> ReadProfileRow(SqliteDb& db, qint64 profileId) {
    QString sql = QStringLiteral(
        "SELECT senFact, Hardware_ID, Irr_Reccom_Scale, temp_type, Plant_Range_Volt, "
        "Plant_Range_Dist, AVEWeight");
    for (int k = 1; k <= 10; ++k) sql += QStringLiteral(", Root_Dist_%1").arg(k);
    sql += QStringLiteral(" FROM Profile WHERE Profile_ID = ?1");
    Statement st = db.prepare(sql);
    st.bind(1, profileId);
    if (!st.step()) return std::nullopt;
    ProfileRow r;
    r.profileId = profileId;
    // senFact is read as a double and rounded half to even.
    r.senFact = int(RoundHalfEven(st.toDouble(0)));
    if (!st.isNull(1)) r.hardwareId = st.toInt(1);
    if (!st.isNull(2)) r.irrReccomScale = st.toDouble(2);
    if (!st.isNull(3)) r.tempType = int(st.toInt(3));
    r.volt = st.toDouble(4);
    r.dist = st.toDouble(5);
    r.aveWeight = st.toText(6);
    // The root columns follow the seven scalar columns, at result positions 7..16.
    for (int k = 0; k < 10; ++k) r.roots[k] = st.toDouble(7 + k);
    return r;
}

}  // namespace tilm
