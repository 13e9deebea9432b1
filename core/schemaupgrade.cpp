/*
 * Upgrades a season file in place to match the template database, which is opened read-only and
 * also attached to the file under an alias. Column names, types and defaults read from the
 * template are checked against plain forms before they become ALTER TABLE or CREATE TABLE text,
 * and the target's indexes are then rebuilt to match the template table's. upgradeFile plans what
 * the file lacks under a read transaction, plans again under a write transaction, and adds only
 * missing fields, filling existing rows with fixed values while stepping the shared progress
 * window. ConvertDB, handed to SetSchemaUpgradeRoutine, then converts stored units;
 * UpgradePrivateCopy runs the same upgrade without messages and reports through out-parameters.
 */
#include "schemaupgrade.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "progress.h"
#include "season.h"
#include "units.h"
#include "usersettings.h"

namespace tilm {

namespace {

// The template is attached to the file under this alias, so copyLookupTable can copy rows across
// both databases in one statement.
const QString kTemplateAlias = QStringLiteral("tilm_template");
const QString kProfile = QStringLiteral("Profile");
const QString kBlock = QStringLiteral("Block");
const QString kReadingsTemplate = QStringLiteral("Data_Prof_Def");
const QString kLookup = QStringLiteral("Irr_Reccom");
const QString kSettingsTable = QStringLiteral("Settings");

// ---------------------------------------------------------------- template definitions
// Names, types and defaults read from the template become SQL text; only
// plain forms are accepted.

enum class NameKind { Column, Index };

// Names read from the template go into SQL as text, so anything other than a letter or underscore
// followed by letters, digits and underscores throws. The message chosen depends on whether a
// column or an index name was being checked.
void checkName(const QString& name, NameKind kind) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(LoadText(kind == NameKind::Column ? 2250 : 2251).arg(name));
}

// Accepts an empty type, or words of letters, digits, underscores and spaces with an optional size
// of one or two signed integers: VARCHAR(20) and DECIMAL(10, 2) pass, TEXT CHECK(x>0) throws. The
// result is trimmed.
QString typeText(const ColumnInfo& c) {
    static const QRegularExpression plain(QStringLiteral(
        "^([A-Za-z][A-Za-z0-9_ ]*(\\(\\s*[+-]?\\d+\\s*(,\\s*[+-]?\\d+\\s*)?\\))?)?$"));
    if (!plain.match(c.type).hasMatch()) throw DbError(LoadText(2252).arg(c.name));
    return c.type.trimmed();
}

// The default as SQL text, empty when the column has none.
QString defaultText(const ColumnInfo& c) {
    // A missing or null default gives empty text, which means no DEFAULT clause.
    if (!c.defaultValue.isValid() || c.defaultValue.isNull()) return QString();
    const QString text = c.defaultValue.toString().trimmed();
    // Allowed forms, matched case-insensitively: a signed number, optionally in parentheses; a
    // quoted string with doubled quotes; a hex blob; NULL; or one of the three CURRENT_ keywords.
    // For example, (-1.5) passes and abs(1) throws.
    static const QRegularExpression literal(
        QStringLiteral("^(\\(?[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\)?|'([^']|'')*'|[xX]'["
                       "0-9A-Fa-f]*'|"
                       "NULL|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!literal.match(text).hasMatch()) throw DbError(LoadText(2253).arg(c.name));
    // An explicit NULL default counts as none, so it adds no DEFAULT clause and, by the rule in
    // columnDefinition, no NOT NULL either.
    if (text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return QString();
    return text;
}

// name, type, NOT NULL and DEFAULT of one column (keys are added by the caller).
QString columnDefinition(const ColumnInfo& c) {
    checkName(c.name, NameKind::Column);
    QString def = QuoteIdent(c.name);
    const QString type = typeText(c);
    if (!type.isEmpty()) def += QLatin1Char(' ') + type;
    const QString dflt = defaultText(c);
    // NOT NULL without a default could not be added to a table with rows.
    if (c.notNull && !dflt.isEmpty()) def += QStringLiteral(" NOT NULL");
    if (!dflt.isEmpty()) def += QStringLiteral(" DEFAULT ") + dflt;
    return def;
}

// The name a template index takes on target: index names are global, so an
// index named after the template table is named after the target instead.
QString indexNameFor(const IndexInfo& index, const QString& templateTable,
                     const QString& targetTable) {
    // Names starting with sqlite_ are reserved, so an automatic index is recreated under a name
    // built from the target and its columns: columns A and B on Data_Prof_7 give Data_Prof_7_A_B.
    const bool automatic = index.name.startsWith(QLatin1String("sqlite_autoindex_"));
    if (automatic) return targetTable + QLatin1Char('_') + index.columns.join(QLatin1Char('_'));
    if (templateTable == targetTable) return index.name;
    // Index Data_Prof_Def_idx on target Data_Prof_3 becomes Data_Prof_3_idx; a name that does not
    // start with the template table gets the target and an underscore in front.
    if (index.name.startsWith(templateTable))
        return targetTable + index.name.mid(templateTable.size());
    return targetTable + QLatin1Char('_') + index.name;
}

// Gives targetTable exactly the (non-key) indexes of the template table.
// Indexes that already match are kept, so a second call changes nothing.
void rebuildIndexes(SqliteDb& templateDb, SqliteDb& db, const QString& templateTable,
                    const QString& targetTable) {
    // present marks a wanted index that the target already has with the same name, uniqueness and
    // columns, so it is neither dropped nor created again.
    struct Wanted {
        QString name;
        bool unique;
        QStringList columns;
        bool present = false;
    };
    std::vector<Wanted> wanted;
    for (const IndexInfo& index : templateDb.indexes(templateTable)) {
        // Primary-key indexes come with the table definition, so they are neither copied nor
        // dropped.
        if (index.primary) continue;
        // An index with an empty column list cannot be rebuilt from its name and columns, so it
        // throws.
        if (index.columns.isEmpty()) throw DbError(LoadText(2254).arg(index.name));
        for (const QString& c : index.columns) checkName(c, NameKind::Column);
        const QString name = indexNameFor(index, templateTable, targetTable);
        checkName(name, NameKind::Index);
        wanted.push_back({name, index.unique, index.columns});
    }
    // The target's automatic indexes belong to its own constraints and are left alone. Any other
    // index that matches no wanted one is dropped, so the target ends with exactly the template's
    // set.
    for (const IndexInfo& index : db.indexes(targetTable)) {
        if (index.primary || index.name.startsWith(QLatin1String("sqlite_autoindex_"))) continue;
        bool keep = false;
        for (Wanted& w : wanted) {
            // Name and columns are compared without regard to case, but column order still counts.
            if (w.name.compare(index.name, Qt::CaseInsensitive) == 0 && w.unique == index.unique &&
                w.columns.join(QLatin1Char(','))
                        .compare(index.columns.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0) {
                w.present = true;
                keep = true;
            }
        }
        if (!keep) db.exec(QStringLiteral("DROP INDEX %1").arg(QuoteIdent(index.name)));
    }
    for (const Wanted& w : wanted) {
        if (w.present) continue;
        QStringList columns;
        for (const QString& c : w.columns) columns << QuoteIdent(c);
        // Only wanted indexes the target does not already have are created, which is why a
        // repeated call does no work.
        db.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(w.unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdent(w.name),
                         QuoteIdent(targetTable), columns.join(QStringLiteral(", "))));
    }
}

// ---------------------------------------------------------------- the upgrade

// One field the upgrade adds and the value existing rows get.
struct Field {
    QString name;
    QVariant fill;  // invalid: Null
};

// Fields of one target table taken from one template table.
struct FieldSet {
    // target and templateTable differ for readings tables: each Data_Prof_<n> takes its fields
    // from Data_Prof_Def.
    QString target;
    QString templateTable;
    std::vector<Field> fields;
};

// Holds the template and the target file and caches the template's column lists by table. The many
// missing checks made for each readings table therefore query the template once per table.
class Upgrade {
  public:
    Upgrade(SqliteDb& templateDb, SqliteDb& db) : m_template(templateDb), m_db(db) {}

    // Work that this file needs.
    bool needsLookupTable() { return !m_db.hasTable(kLookup) && templateHas(kLookup); }
    // Stops at the first field that missing reports.
    bool needs(const std::vector<FieldSet>& sets) {
        for (const FieldSet& set : sets)
            for (const Field& f : set.fields)
                if (missing(set, f.name)) return true;
        return false;
    }

    // Adds the missing fields of every set and fills them in existing rows.
    // Returns true when a field was added.
    bool apply(const std::vector<FieldSet>& sets) {
        // Works one set at a time: the missing fields are added first, then every existing row of
        // the target gets all the added fields in one UPDATE with numbered parameters. Adding
        // Temp_1 and Batt_Voltage, for example, gives SET Temp_1 = ?1, Batt_Voltage = ?2, bound to
        // 0 and 0.
        bool any = false;
        for (const FieldSet& set : sets) {
            std::vector<const Field*> added;
            for (const Field& f : set.fields) {
                // A field the template lacks, or whose target table is absent, is skipped, so a
                // set may add nothing.
                if (!missing(set, f.name)) continue;
                if (AddFieldFromTemplate(m_template, m_db, set.templateTable, set.target, f.name))
                    added.push_back(&f);
            }
            // Without this skip, an empty assignment list would build an UPDATE with nothing after
            // SET.
            if (added.empty()) continue;
            any = true;
            QStringList assignments;
            std::vector<QVariant> values;
            for (const Field* f : added) {
                values.push_back(f->fill);
                assignments
                    << QStringLiteral("%1 = ?%2").arg(QuoteIdent(f->name)).arg(values.size());
            }
            m_db.exec(QStringLiteral("UPDATE %1 SET %2")
                          .arg(QuoteIdent(set.target), assignments.join(QStringLiteral(", "))),
                      values);
        }
        return any;
    }

    // The lookup table with its rows; the columns are named in the copy.
    void copyLookupTable() {
        // The table is created from the template's definition first. The INSERT names each column
        // on both sides, so the copy does not depend on column order; main. and the alias tell the
        // file's table from the template's.
        CopyTableDefFromTemplate(m_template, m_db, kLookup);
        QStringList columns;
        for (const ColumnInfo& c : m_template.columns(kLookup)) columns << QuoteIdent(c.name);
        const QString list = columns.join(QStringLiteral(", "));
        m_db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1")
                      .arg(QuoteIdent(kLookup), list, QuoteIdent(kTemplateAlias)));
    }

    // Readings tables of the file: Data_Prof_Def and Data_Prof_<n>, in
    // creation order. Names are rebuilt from the number.
    QStringList readingsTables() {
        // Allows up to 18 digits with no leading zero, so toLongLong cannot overflow.
        // Data_Prof_007 fails the pattern and is skipped.
        static const QRegularExpression numbered(
            QStringLiteral("^Data_Prof_(0|[1-9][0-9]{0,17})$"));
        QStringList result;
        for (const QString& name : m_db.tableNames()) {
            if (name == kReadingsTemplate) {
                result << kReadingsTemplate;
                continue;
            }
            const QRegularExpressionMatch m = numbered.match(name);
            if (!m.hasMatch()) continue;
            const QString rebuilt = ReadingsTableName(m.captured(1).toLongLong());
            // A name is kept only when ReadingsTableName rebuilds exactly the same text from its
            // number.
            if (rebuilt == name) result << rebuilt;
        }
        return result;
    }

    // Temp_1 ... Temp_k as the template's readings table has them.
    int templateTemperatureCount() {
        // Counts template columns named Temp_ followed by digits: Temp_1 to Temp_8 give 8, the
        // number of Temp_i fields each readings table is checked for.
        static const QRegularExpression temp(QStringLiteral("^Temp_\\d+$"));
        int k = 0;
        for (const ColumnInfo& c : templateColumns(kReadingsTemplate))
            if (temp.match(c.name).hasMatch()) ++k;
        return k;
    }

  private:
    // The template is only read during the upgrade, so each table's columns are fetched once and
    // kept. The returned reference stays valid because std::map does not move its elements on
    // insert.
    const std::vector<ColumnInfo>& templateColumns(const QString& table) {
        auto it = m_templateColumns.find(table);
        if (it == m_templateColumns.end())
            it = m_templateColumns.emplace(table, m_template.columns(table)).first;
        return it->second;
    }
    // A table the template lacks has no columns, so it counts as absent.
    bool templateHas(const QString& table) { return !templateColumns(table).empty(); }
    bool templateHas(const QString& table, const QString& field) {
        for (const ColumnInfo& c : templateColumns(table))
            if (c.name == field) return true;
        return false;
    }
    // A field is missing only when the template has it, the target table exists and the table
    // lacks the field; a file without the target table gets nothing for it.
    bool missing(const FieldSet& set, const QString& field) {
        return templateHas(set.templateTable, field) && m_db.hasTable(set.target) &&
               !m_db.hasColumn(set.target, field);
    }

    SqliteDb& m_template;
    SqliteDb& m_db;
    std::map<QString, std::vector<ColumnInfo>> m_templateColumns;
};

// Writes style 1 and symbol 3 for each graph line (Date1, Date2, Profile1 to Profile3, the twelve
// depth lines, Batt- and AirPlant-), then the fixed colour values. Whatever those keys held before
// is overwritten.
void seedGraphColours() {
    const QString section = QStringLiteral("Colours");
    auto save = [&](const QString& key, qint64 value) {
        SaveSetting(SettingsRoot::Product, section, key, QString::number(value));
    };
    QStringList lines = {QStringLiteral("Date1"), QStringLiteral("Date2"),
                         QStringLiteral("Profile1"), QStringLiteral("Profile2"),
                         QStringLiteral("Profile3")};
    // Twelve depth lines: 10cm- up to 120cm- in steps of 10.
    for (int n = 10; n <= 120; n += 10) lines << QStringLiteral("%1cm-").arg(n);
    lines << QStringLiteral("Batt-") << QStringLiteral("AirPlant-");
    for (const QString& line : lines) {
        save(line + QStringLiteral("Sty"), 1);
        save(line + QStringLiteral("Sym"), 3);
    }
    const std::pair<const char*, qint64> colours[] = {
        {"Date1Col", 16711680}, {"Date2Col", 255},  {"Profile1Col", 16744448}, {"Profile2Col", 255},
        {"Profile3Col", 32768}, {"10cm", 16711680}, {"20cm", 16744448},        {"30cm", 16776960},
        {"40cm", 255},          {"50cm", 16711935}, {"60cm", 16744703},        {"70cm", 32768},
        {"80cm", 65280},        {"90cm", 65535},    {"100cm", 16744576},       {"110cm", 33023},
        {"120cm", 8421631},     {"Batt", 255},      {"AirPlant", 16711680},    {"Rain", 16711680},
        {"Irrigation", 32768},  {"Rain Gauge", 0}};
    for (const auto& [key, value] : colours) save(QString::fromLatin1(key), value);
}

// Date1Sty serves as the marker: when it reads back as the -1 fallback, the colours count as never
// set.
bool graphColoursNeeded() {
    return GetSetting(SettingsRoot::Product, QStringLiteral("Colours"), QStringLiteral("Date1Sty"),
                      QStringLiteral("-1")) == QLatin1String("-1");
}

void showConvertFailure(const QString& description) {
    ShowUserMessage(MessageIcon::Critical, QString(),
                    QStringLiteral("Convert did not work!") + description);
}

// databaseUnits starts as metric and takes the file's stored flag when it has one. diskFull is set
// only from a DbError whose primary SQLite code is SQLITE_FULL.
struct UpgradeResult {
    bool ok = false;
    int databaseUnits = kMetricUnits;
    QString error;  // why it failed
    bool diskFull = false;
};

// A season file of the user's tells the user what became of it and brings
// the per-user settings along; a private copy (a merge's) does neither.
enum class Upgrading { UsersFile, PrivateCopy };

// A current file is reported ok without being written; any other file gets its missing fields in
// one write transaction. For a user's file every outcome is shown to the user, while a private
// copy reports only through the result.
UpgradeResult upgradeFile(const QString& path, Upgrading kind) {
    const bool usersFile = kind == Upgrading::UsersFile;
    UpgradeResult result;
    auto fail = [&](const QString& text) {
        result.error = text;
        if (usersFile) ShowUserMessage(MessageIcon::None, QString(), text);
        return result;
    };
    // Open failures return before the progress window is shown, so there is nothing to hide.
    SqliteDb db;
    try {
        db.open(path);
    } catch (const DbError& e) {
        // The reason names the file and says what is wrong with it.
        return fail(QStringLiteral("Could not open Database!\n") + e.message());
    }
    SqliteDb templateDb;
    try {
        const QString templatePath = TemplateDatabasePath();
        // The template is used twice: opened read-only on its own connection to read definitions,
        // and attached to the file so rows can be copied in one statement.
        templateDb.open(templatePath, SqliteDb::Mode::ReadOnly);
        db.attach(templatePath, kTemplateAlias);
    } catch (const DbError&) {
        return fail(QStringLiteral("Could not open Default Database!"));
    }

    bool progressShown = false;
    try {
        Upgrade upgrade(templateDb, db);
        // Graph colours are per-user settings, so only a user's file seeds them.
        const bool colours = usersFile && graphColoursNeeded();

        // What the file needs, as it stands when asked.
        struct Plan {
            std::vector<FieldSet> lookupFields, temperatureFields, rainFields, weightFields,
                plantFields;
            std::optional<int> storedUnits;
            bool metricRowNeeded = false;
            bool lookupTable = false;
            bool lookup = false;
            bool fileWork = false;
        };
        // Rebuilds the whole plan from the file as it stands. It is called twice, so it must only
        // read.
        auto makePlan = [&] {
            Plan plan;
            const QStringList readings = upgrade.readingsTables();
            const int k = upgrade.templateTemperatureCount();
            // Block.Irr_Reccom_ID goes into set 0 and Profile.Irr_Reccom_Scale into set 1, and
            // both fill Null; the apply steps below depend on that order.
            plan.lookupFields = {
                {kBlock, kBlock, {{QStringLiteral("Irr_Reccom_ID"), QVariant()}}},
                {kProfile, kProfile, {{QStringLiteral("Irr_Reccom_Scale"), QVariant()}}}};
            // Each readings table, Data_Prof_Def included, is checked for Temp_1 to Temp_k and
            // Batt_Voltage in one set, and Rain_Gauge and Temp_Sensor in another, all filled with
            // 0.
            for (const QString& table : readings) {
                FieldSet temps{table, kReadingsTemplate, {}};
                for (int i = 1; i <= k; ++i)
                    temps.fields.push_back({QStringLiteral("Temp_%1").arg(i), 0});
                temps.fields.push_back({QStringLiteral("Batt_Voltage"), 0});
                plan.temperatureFields.push_back(temps);
                plan.rainFields.push_back(
                    {table,
                     kReadingsTemplate,
                     {{QStringLiteral("Rain_Gauge"), 0}, {QStringLiteral("Temp_Sensor"), 0}}});
            }
            // The root fields ride in the temperature group, so they are added in the same step.
            // Existing profiles get ROOTURAW 100, ROOTLRAW 0 and Root_Dist_1 to Root_Dist_10 of
            // 10.
            FieldSet roots{kProfile,
                           kProfile,
                           {{QStringLiteral("ROOTURAW"), 100}, {QStringLiteral("ROOTLRAW"), 0}}};
            for (int i = 1; i <= 10; ++i)
                roots.fields.push_back({QStringLiteral("Root_Dist_%1").arg(i), 10});
            plan.temperatureFields.push_back(roots);
            plan.rainFields.push_back({kProfile,
                                       kProfile,
                                       {{QStringLiteral("temp_type"), 0},
                                        {QStringLiteral("Temp_Type_Min"), 0},
                                        {QStringLiteral("Temp_Type_Max"), 100}}});
            plan.weightFields = {
                {kProfile, kProfile, {{QStringLiteral("AVEWeight"), QStringLiteral("1")}}}};
            plan.plantFields = {{kProfile,
                                 kProfile,
                                 {{QStringLiteral("Plant_Range_Volt"), 2.5},
                                  {QStringLiteral("Plant_Range_Dist"), 6000}}}};
            // The file's unit flag; a file without the "Metric" row gains it.
            plan.storedUnits = StoredUnits(db);
            // Only a file that has a Settings table but no stored flag gets the row; a file
            // without Settings is left alone and keeps the metric default.
            plan.metricRowNeeded = !plan.storedUnits && db.hasTable(kSettingsTable);
            plan.lookupTable = upgrade.needsLookupTable();
            // The lookup group counts as needed when the table itself is missing, even if both of
            // its fields exist.
            plan.lookup = plan.lookupTable || upgrade.needs(plan.lookupFields);
            plan.fileWork = plan.lookup || upgrade.needs(plan.temperatureFields) ||
                            upgrade.needs(plan.rainFields) || upgrade.needs(plan.weightFields) ||
                            upgrade.needs(plan.plantFields) || plan.metricRowNeeded;
            return plan;
        };
        auto current = [&] {
            // A current file (a new one, too) is not upgraded: a user who
            // never set the graph colours gets them without a word.
            if (colours) seedGraphColours();
            result.ok = true;
            return result;
        };

        // The file is read first and written only when it needs work, so a
        // current file opens while another program reads or writes it.
        Plan plan;
        {
            // The first look runs in a read transaction that is committed without changes.
            Transaction look(db, Transaction::Kind::Read);
            plan = makePlan();
            look.commit();
        }
        // The units come from the first look even when no work follows, so a current file still
        // reports its stored flag.
        if (plan.storedUnits) result.databaseUnits = *plan.storedUnits;
        if (!plan.fileWork) return current();

        Transaction transaction(db);
        // Asked again now that the file is held for writing.
        plan = makePlan();
        if (plan.storedUnits) result.databaseUnits = *plan.storedUnits;
        // Work seen in the first look may be done by the time the write transaction holds the
        // file; then the empty transaction is committed and the file is treated as current.
        if (!plan.fileWork) {
            transaction.commit();
            return current();
        }

        // When the lookup group runs, the calls below make ten steps, three of them in that group;
        // otherwise they make seven.
        ProgressSetSteps(10);
        ProgressShow();
        progressShown = true;
        if (plan.lookup) {
            if (plan.lookupTable) upgrade.copyLookupTable();
            ProgressStep();
            ProgressStep();
            // Block's field and Profile's field are applied separately, with a step between them.
            upgrade.apply({plan.lookupFields[0]});
            ProgressStep();
            upgrade.apply({plan.lookupFields[1]});
        }
        ProgressStep();
        upgrade.apply(plan.temperatureFields);
        ProgressStep();
        upgrade.apply(plan.rainFields);
        ProgressStep();
        // Only this result is kept: it decides whether the AVESpan user setting is saved after the
        // commit.
        const bool weightAdded = upgrade.apply(plan.weightFields);
        ProgressStep();
        upgrade.apply(plan.plantFields);
        ProgressStep();
        ProgressStep();  // graph colours: per user, saved below
        if (plan.metricRowNeeded) {
            // The row is written in the same transaction, and since it stores the metric flag the
            // result reports kMetricUnits.
            db.exec(QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES ('Metric', '1')"));
            result.databaseUnits = kMetricUnits;
        }
        ProgressStep();
        transaction.commit();

        // Per-user settings follow the file only once it is upgraded.
        if (weightAdded && usersFile)
            SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                        QStringLiteral("AVESpan"), QStringLiteral("60"));
        if (colours) seedGraphColours();
    } catch (const std::exception& e) {
        if (progressShown) ProgressHide();
        result.error = QString::fromUtf8(e.what());
        // what() is taken as UTF-8 text. For a DbError the extended SQLite code is masked with
        // 0xff down to its primary code before it is compared with SQLITE_FULL.
        if (const auto* db = dynamic_cast<const DbError*>(&e))
            result.diskFull = (db->code() & 0xff) == SQLITE_FULL;
        if (usersFile) showConvertFailure(result.error);
        return result;
    }
    // Reached only after a commit with work done, so the progress window was shown: a current file
    // returned earlier.
    ProgressHide();
    if (usersFile)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Upgrading Complete!"),
                        QStringLiteral("Upgrading of Database Complete"));
    result.ok = true;
    return result;
}

}  // namespace

// Adds fieldName to targetTable with the template column's type and default, and NOT NULL when
// there is a default. It returns true only when a column was added. The target's indexes are
// rebuilt to match the template table's in every case, even when the template lacks the field, so
// a second call changes nothing.
bool AddFieldFromTemplate(SqliteDb& templateDb, SqliteDb& db, const QString& templateTable,
                          const QString& targetTable, const QString& fieldName) {
    bool added = false;
    for (const ColumnInfo& c : templateDb.columns(templateTable)) {
        if (c.name != fieldName) continue;
        // ALTER TABLE ADD COLUMN cannot add a key column, so a template key field throws instead.
        if (c.primaryKey) throw DbError(LoadText(2255).arg(c.name, targetTable));
        if (!db.hasColumn(targetTable, fieldName)) {
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(QuoteIdent(targetTable), columnDefinition(c)));
            added = true;
        }
        break;
    }
    rebuildIndexes(templateDb, db, templateTable, targetTable);
    return added;
}

// Creates the table in db from the template's columns. A single key column is declared inline, and
// several keys become a table-level PRIMARY KEY clause. A template without the table throws, and
// the CREATE fails when db already has it.
void CopyTableDefFromTemplate(SqliteDb& templateDb, SqliteDb& db, const QString& table) {
    const std::vector<ColumnInfo> columns = templateDb.columns(table);
    if (columns.empty()) throw DbError(LoadText(2256).arg(table));
    QStringList keys;
    for (const ColumnInfo& c : columns)
        if (c.primaryKey) keys << QuoteIdent(c.name);
    // Column info does not report AUTOINCREMENT, so the template's stored CREATE text is searched;
    // the word anywhere in that text counts.
    const bool autoIncrement =
        templateDb
            .scalar(
                QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1"),
                {table})
            .toString()
            .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    QStringList definitions;
    for (const ColumnInfo& c : columns) {
        // The same columnDefinition as ALTER TABLE is used, so a NOT NULL column without a default
        // is created nullable here too.
        QString def = columnDefinition(c);
        if (c.primaryKey && keys.size() == 1) {
            def += QStringLiteral(" PRIMARY KEY");
            if (autoIncrement) def += QStringLiteral(" AUTOINCREMENT");
        }
        definitions << def;
    }
    if (keys.size() > 1)
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                .arg(QuoteIdent(table), definitions.join(QStringLiteral(", "))));
    rebuildIndexes(templateDb, db, table, table);
}

// Runs the upgrade without user messages or per-user settings. Each out-parameter may be null and
// is written whether or not the upgrade succeeded.
bool UpgradePrivateCopy(const QString& path, int* databaseUnits, QString* error, bool* diskFull) {
    const UpgradeResult upgrade = upgradeFile(path, Upgrading::PrivateCopy);
    if (databaseUnits) *databaseUnits = upgrade.databaseUnits;
    if (error) *error = upgrade.error;
    if (diskFull) *diskFull = upgrade.diskFull;
    return upgrade.ok;
}

// Units are converted only after the upgrade succeeds: from the file's stored flag (metric when it
// had none) to the program's units. A conversion failure is shown with the same convert-failure
// message as an upgrade failure.
void ConvertDB(const QString& path) {
    const UpgradeResult upgrade = upgradeFile(path, Upgrading::UsersFile);
    if (!upgrade.ok) return;
    try {
        ConvertStoredUnits(ProgramUnits(), upgrade.databaseUnits, path);
    } catch (const std::exception& e) {
        showConvertFailure(QString::fromUtf8(e.what()));
    }
}

void InstallSchemaUpgrade() {
    // ConvertDB is passed as a function pointer, so it must keep the signature
    // SetSchemaUpgradeRoutine expects.
    SetSchemaUpgradeRoutine(&ConvertDB);
}

}  // namespace tilm
