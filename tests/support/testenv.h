#pragma once

// Every test runs in its own program folder and configuration folder.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "progress.h"

namespace tilmtest {

// Points TILMARVEX_HOME and XDG_CONFIG_HOME at fresh temporary folders for
// the lifetime of the object.
class TestEnv {
  public:
    TestEnv();
    ~TestEnv();
    QString home() const;                     // the program folder
    QString config() const;                   // the configuration folder
    QString path(const QString& name) const;  // a path inside the program folder
    // Copies the built template into the program folder; returns its path.
    QString installTemplate() const;
    // A fresh season file made from the template; returns its path.
    QString makeSeasonFile(const QString& name) const;

  private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_oldHome, m_oldConfig;
};

// A fixture with its own TestEnv.
class EnvTest : public ::testing::Test {
  protected:
    TestEnv env;
};

QString BuiltTemplatePath();

// Fills the season file at path with rows and, when freed, deletes them
// again, so that most of its pages are free (compaction has work to do).
void AddPages(const QString& path, bool freed = true);

// A progress sink that counts what it is told.
class CountingProgress : public tilm::ProgressSink {
  public:
    void setSteps(int count) override { steps = count; }
    void show() override { ++shown; }
    void step() override { ++stepped; }
    void hide() override { ++hidden; }
    int steps = -1, shown = 0, stepped = 0, hidden = 0;
};

}  // namespace tilmtest
