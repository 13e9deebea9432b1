/*
 * Reads the unit flags from the per-user settings and from a season file, writes the unit labels
 * for the program units, and converts a season file's stored values between metric and imperial.
 * ConvertStoredUnits opens its own connection and registers two one-argument SQL functions that
 * call a conversion through convertValue. Then, in one transaction, it checks the file's Metric
 * row, collects profile and block ids, and rewrites the temperature and depth columns with
 * generated UPDATE statements. Last it records the new flag and commits. The progress window is
 * shown for the whole run and hidden by ProgressRun's destructor.
 */
#include "units.h"

#include <sqlite3.h>

#include <QStringList>
#include <vector>

#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "progress.h"
#include "sqlitedb.h"
#include "usersettings.h"

namespace tilm {

namespace {

const QString kUnits = QStringLiteral("Units");
const QString kSettings = QStringLiteral("Settings");

void saveUnit(const QString& key, const QString& value) {
    SaveSetting(SettingsRoot::AppTitle, kUnits, key, value);
}

// PCMetric as a whole number; `ok` is false when it holds none.
int readProgramUnits(const QString& defaultValue, bool* ok) {
    const QString text =
        GetSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("PCMetric"), defaultValue)
            .trimmed();
    const double value = text.toDouble(ok);
    // A value with a fraction fails: "1.5" sets ok to false, while "1" and "1.0" both give 1.
    if (*ok && value != double(qint64(value))) *ok = false;
    return *ok ? int(value) : 0;
}

using Conversion = double (*)(double);

// SQL function applying a conversion to one value: Null stays Null, and a
// value that is not a number (never written by the program) is left as it is.
void convertValue(sqlite3_context* context, int, sqlite3_value** args) {
    sqlite3_value* v = args[0];
    // sqlite3_value_numeric_type applies numeric affinity, so text such as '12.5' counts as a
    // number and is converted, while Null and other text are returned unchanged.
    const int type = sqlite3_value_numeric_type(v);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_value(context, v);
        return;
    }
    // The conversion arrives as the function's user data, which registerConversion stored.
    const auto conversion = reinterpret_cast<Conversion>(sqlite3_user_data(context));
    sqlite3_result_double(context, conversion(sqlite3_value_double(v)));
}

void registerConversion(SqliteDb& db, const char* name, Conversion conversion) {
    // The function takes one argument and is deterministic. It is also direct-only, so triggers
    // and views cannot call it.
    const int rc = sqlite3_create_function_v2(
        db.handle(), name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
        reinterpret_cast<void*>(conversion), convertValue, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw DbError(LoadText(2258).arg(QLatin1String(name)), rc);
}

// "UPDATE t SET c1 = f(c1), c2 = f(c2) ..." over the given columns.
void convertColumns(SqliteDb& db, const QString& table, const QStringList& columns,
                    const char* function) {
    // An empty list would leave "UPDATE t SET" with nothing after it, which SQLite rejects.
    if (columns.isEmpty()) return;
    QStringList sets;
    for (const QString& c : columns)
        sets << QStringLiteral("%1 = %2(%1)").arg(QuoteIdent(c), QLatin1String(function));
    db.exec(
        QStringLiteral("UPDATE %1 SET %2").arg(QuoteIdent(table), sets.join(QStringLiteral(", "))));
}

// Keeps the progress window in step with the conversion, also when it fails.
struct ProgressRun {
    explicit ProgressRun(int steps) {
        ProgressSetSteps(steps);
        ProgressShow();
    }
    // The window is hidden on every exit, including a DbError thrown in the middle of the
    // conversion.
    ~ProgressRun() { ProgressHide(); }
};

int wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // "1" gives 1, but "1.0" and "metric" give -1, unlike readProgramUnits, which accepts "1.0".
    return ok ? value : -1;
}

}  // namespace

std::optional<int> StoredUnits(SqliteDb& db) {
    if (!db.hasTable(kSettings)) return std::nullopt;
    Statement st = db.prepare(QStringLiteral(
        "SELECT Value FROM Settings WHERE Setting = 'Metric' ORDER BY rowid LIMIT 1"));
    if (!st.step()) return std::nullopt;
    if (st.isNull(0)) return -1;
    return wholeNumber(st.toText(0));
}

void SetUnitLabels() {
    bool ok = false;
    const int units = readProgramUnits(QStringLiteral("2"), &ok);
    // The default "2" matches neither flag, so a missing PCMetric writes no labels.
    if (!ok) return;
    if (units == kMetricUnits) {
        saveUnit(QStringLiteral("DistUnit"), QStringLiteral("[mm]"));
        saveUnit(QStringLiteral("TempUnit"), QStringLiteral("[C]"));
        saveUnit(QStringLiteral("TempDispPre"), QStringLiteral("Deg"));
        saveUnit(QStringLiteral("TempDispPost"), QStringLiteral("C"));
        saveUnit(QStringLiteral("SenDepth0"), QStringLiteral("0 cm"));
        for (int n = 10; n <= 120; n += 10)
            saveUnit(QStringLiteral("SenDepth%1").arg(n), QStringLiteral("%1 cm").arg(n));
    } else if (units == kImperialUnits) {
        saveUnit(QStringLiteral("DistUnit"), QStringLiteral("[inch]"));
        saveUnit(QStringLiteral("TempUnit"), QStringLiteral("[F]"));
        saveUnit(QStringLiteral("TempDispPre"), QStringLiteral("Fah"));
        saveUnit(QStringLiteral("TempDispPost"), QStringLiteral("F"));
        saveUnit(QStringLiteral("SenDepth0"), QStringLiteral("0\""));
        for (int n = 10; n <= 120; n += 10)
            saveUnit(QStringLiteral("SenDepth%1").arg(n), QStringLiteral("%1\"").arg(n / 10 * 4));
    }
}

int ProgramUnits() {
    bool ok = false;
    const int units = readProgramUnits(QStringLiteral("1"), &ok);
    return ok ? units : -1;
}

bool ConvertStoredUnits(int programUnits, int databaseUnits, const QString& path) {
    // This returns before the file is opened, so equal flags never touch it.
    if (programUnits == databaseUnits) return false;
    const bool toImperial = databaseUnits == kMetricUnits && programUnits == kImperialUnits;
    const bool toMetric = databaseUnits == kImperialUnits && programUnits == kMetricUnits;
    if (!toImperial && !toMetric) return false;

    SqliteDb db;
    db.open(path);
    // Both functions exist only on this connection and are chosen by the direction before any
    // UPDATE runs.
    registerConversion(db, "tilm_temperature",
                       toImperial ? CelsiusToFahrenheit : FahrenheitToCelsius);
    registerConversion(db, "tilm_depth", toImperial ? MmToInch : InchToMm);

    Transaction transaction(db);
    // The units are recorded in the same transaction as the values; a file
    // with no place to record them is not converted.
    if (!db.hasTable(kSettings)) throw DbError(LoadText(2257));
    // The file's own unit row decides: a file that is already in the program
    // units (or in neither) is never converted again.
    const std::optional<int> stored = StoredUnits(db);
    // A missing row lets the conversion go ahead. A Null row (-1), or a row that already holds
    // another flag, returns here before any value is changed.
    if (stored && *stored != databaseUnits) return false;

    std::vector<qint64> profiles;
    if (db.hasTable(QStringLiteral("Profile"))) {
        Statement st = db.prepare(QStringLiteral("SELECT Profile_ID FROM Profile"));
        // Null ids are skipped and get no readings table.
        while (st.step())
            if (!st.isNull(0)) profiles.push_back(st.toInt(0));
    }
    std::vector<qint64> blocks;
    if (db.hasTable(QStringLiteral("Block"))) {
        Statement st = db.prepare(QStringLiteral("SELECT Block_ID FROM Block"));
        while (st.step())
            if (!st.isNull(0)) blocks.push_back(st.toInt(0));
    }

    // There is one step for each profile and one for Percep.
    ProgressRun progress(1 + int(profiles.size()));
    for (qint64 id : profiles) {
        const QString table = ReadingsTableName(id);
        if (db.hasTable(table)) {
            const QStringList present = db.columnNames(table);
            QStringList temps;
            // Only those of Temp_1 to Temp_10 that exist in the table are converted, matched
            // without regard to case.
            for (int k = 1; k <= 10; ++k) {
                const QString column = QStringLiteral("Temp_%1").arg(k);
                if (present.contains(column, Qt::CaseInsensitive)) temps << column;
            }
            convertColumns(db, table, temps, "tilm_temperature");
        }
        ProgressStep();
    }

    const QString percep = QStringLiteral("Percep");
    if (db.hasTable(percep)) {
        const QStringList present = db.columnNames(percep);
        QStringList depths;
        if (present.contains(QStringLiteral("Rain"), Qt::CaseInsensitive))
            depths << QStringLiteral("Rain");
        for (qint64 id : blocks) {
            const QString column = PercepColumnName(id);
            // A block column already in the list is not added a second time.
            if (present.contains(column, Qt::CaseInsensitive) && !depths.contains(column))
                depths << column;
        }
        convertColumns(db, percep, depths, "tilm_depth");
        if (db.scalar(QStringLiteral("SELECT count(*) FROM Percep")).toLongLong() > 0)
            ProgressStep();
    }

    const QString value = QString::number(programUnits);
    // If the update changed no row, the file had no Metric row, so one is inserted.
    if (db.exec(QStringLiteral("UPDATE Settings SET Value = ?1 WHERE Setting = 'Metric'"),
                {value}) == 0)
        db.exec(QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES ('Metric', ?1)"),
                {value});
    // The values and the new flag are committed together, so a later call finds the new flag and
    // converts nothing.
    transaction.commit();
    return true;
}

}  // namespace tilm
