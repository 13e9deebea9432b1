/*
 * Builds the season database's SQL from text resources compiled into the program: the season
 * schema, and a readings-table script whose %TABLE% placeholder takes a checked table name. The
 * creation helpers run that SQL inside a Transaction that is committed only after the script has
 * run. The template database gets both scripts in one transaction.
 */
#include "schema.h"

#include <QFile>
#include <QRegularExpression>

namespace tilm {

namespace {
// Reads a resource as UTF-8; a missing resource throws DbError instead of yielding empty text.
QString resourceText(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("Missing resource %1").arg(name));
    return QString::fromUtf8(f.readAll());
}
}  // namespace

QString SeasonSchemaSql() { return resourceText(QStringLiteral(":/schema/season.sql")); }

QString ReadingsTableSql(const QString& tableName) {
    // The name is spliced into the DDL as text, so only Data_Prof_Def or Data_Prof_ followed by
    // digits passes: Data_Prof_12 passes, Data_Prof_x throws.
    static const QRegularExpression valid(QStringLiteral("^Data_Prof_(Def|\\d+)$"));
    if (!valid.match(tableName).hasMatch())
        throw DbError(QStringLiteral("Invalid readings table name: %1").arg(tableName));
    QString sql = resourceText(QStringLiteral(":/schema/readings.sql"));
    sql.replace(QStringLiteral("%TABLE%"), tableName);
    return sql;
}

void CreateReadingsTableNamed(SqliteDb& db, const QString& tableName) {
    Transaction t(db);
    db.execScript(ReadingsTableSql(tableName));
    t.commit();
}

void CreateReadingsTable(SqliteDb& db, qint64 profileId) {
    CreateReadingsTableNamed(db, ReadingsTableName(profileId));
}

void CreateTemplateDatabase(const QString& path) {
    SqliteDb db;
    db.create(path);
    Transaction t(db);
    db.execScript(SeasonSchemaSql());
    db.execScript(ReadingsTableSql(QStringLiteral("Data_Prof_Def")));
    t.commit();
}

// The list is fixed: it names Data_Prof_Def but no numbered readings tables.
QStringList SeasonTableNames() {
    return {QStringLiteral("Block"),       QStringLiteral("Block_Profile"),
            QStringLiteral("Profile"),     QStringLiteral("Hardware_Type"),
            QStringLiteral("Data_Prof_Def"), QStringLiteral("Percep"),
            QStringLiteral("Irr_Reccom"),  QStringLiteral("Cultivar"),
            QStringLiteral("CultiData"),   QStringLiteral("Settings")};
}

}  // namespace tilm
