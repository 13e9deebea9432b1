#pragma once

// Bringing an imported season database into an existing one of the same
// name: Overwrite, Sync (settings and probe calibration) and Update (Sync,
// then the imported readings replace the existing readings of their dates).

#include <QString>
#include <functional>

#include "exchangeerror.h"

namespace tilm {

enum class MergeKind { Sync, Update };

// The imported database has no Settings table: it is not one of this
// program's databases.
class NotAssociatedError : public ExchangeError {
  public:
    using ExchangeError::ExchangeError;
};

// Merges importedPath into existingPath. The imported file is left alone: a
// private copy of it in workFolder is brought to the template's schema and
// converted to the existing file's units, then attached read-only. In one
// transaction on the existing file: every Settings row but "Metric" takes the
// imported value of its key; every profile takes the imported senFact, URAW,
// LRAW, ROOTURAW and ROOTLRAW; for Update, every readings table
// Data_Prof_<n> that both files hold loses its rows dated within the imported
// table's first and last date (both included) and gains the imported rows
// (named columns, new IDs). Nothing is added that only the imported file
// holds. Any failure rolls everything back and throws (NotAssociatedError,
// ExchangeError or DbError); the existing file is then unchanged.
void MergeDatabases(const QString& importedPath, const QString& existingPath, MergeKind kind,
                    const QString& workFolder);

// Replaces existingPath by a copy of importedPath in one rename.
void OverwriteDatabase(const QString& importedPath, const QString& existingPath);

// Tests: called after the settings and calibration are copied ("Profile")
// and after each readings table is merged (its name); may throw.
void SetMergeStepHookForTesting(std::function<void(const QString& step)> hook);

}  // namespace tilm
