/*
 * Points TILMARVEX_HOME and XDG_CONFIG_HOME at fresh temporary folders for one test, and on
 * destruction restores or unsets them and resets the test clock and language. Helpers copy the
 * built template into the home folder, and AddPages grows a database file.
 */
#include "testenv.h"

#include <QDir>
#include <QFile>

#include "clock.h"
#include "mlstrings.h"
#include "sqlitedb.h"

namespace tilmtest {

QString BuiltTemplatePath() {
    return QStringLiteral(TILMARVEX_TEST_TEMPLATE);
}

TestEnv::TestEnv()
    : m_home(std::make_unique<QTemporaryDir>()), m_config(std::make_unique<QTemporaryDir>()) {
    // A null value means the variable was unset, which the destructor tells apart from an empty
    // one.
    m_oldHome = qgetenv("TILMARVEX_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("TILMARVEX_HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    // Every test starts in English, whatever an earlier one chose.
    tilm::SetCurrentLanguage(tilm::kLangEnglish);
}

TestEnv::~TestEnv() {
    tilm::SetNowForTesting(QDateTime());
    tilm::SetCurrentLanguage(tilm::kLangEnglish);
    if (m_oldHome.isNull())
        qunsetenv("TILMARVEX_HOME");
    else
        qputenv("TILMARVEX_HOME", m_oldHome);
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnv::home() const {
    return m_home->path();
}

QString TestEnv::config() const {
    return m_config->path();
}

QString TestEnv::path(const QString& name) const {
    return m_home->path() + QLatin1Char('/') + name;
}

QString TestEnv::installTemplate() const {
    const QString target = path(QStringLiteral("TilmDefDB.mdb"));
    // Copies only once, so later calls keep changes to an existing copy, whereas makeSeasonFile
    // copies every time and its EXPECT fails if the name exists.
    if (!QFile::exists(target)) {
        EXPECT_TRUE(QFile::copy(BuiltTemplatePath(), target));
        // Owner read and write, so the copy is writable whatever the built file's mode.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return target;
}

QString TestEnv::makeSeasonFile(const QString& name) const {
    const QString target = path(name);
    EXPECT_TRUE(QFile::copy(BuiltTemplatePath(), target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

void AddPages(const QString& path, bool freed) {
    tilm::SqliteDb db;
    db.open(path);
    // One commit for all the rows.
    tilm::Transaction t(db);
    db.exec(QStringLiteral("CREATE TABLE pad (x TEXT)"));
    // 300 rows of 400 characters, about 120,000 bytes of text, take many new pages.
    for (int i = 0; i < 300; ++i)
        db.exec(QStringLiteral("INSERT INTO pad VALUES (?1)"), {QString(400, QLatin1Char('y'))});
    t.commit();
    // With freed, the table goes after the commit, so its pages are no longer used by any table.
    if (freed) db.exec(QStringLiteral("DROP TABLE pad"));
}

}  // namespace tilmtest
