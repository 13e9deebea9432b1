/*
 * Shows one warning box naming the files set aside beside a gone season file, then marks them as
 * named. Both entry points share one helper, which takes the files this run set aside and, for the
 * start of the program, adds those an earlier run's record left unnamed, skipping any with the
 * same kept name.
 */
#include "setasidenotice.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "messages.h"
#include "sqlitedb.h"

namespace tilm {

namespace {
bool nameInOneBox(const QString& title, bool withUnnamed) {
    std::vector<SetAsideFile> files = TakeSetAsideFiles();
    if (withUnnamed) {
        for (const SetAsideFile& f : UnnamedSetAsideFiles()) {
            const bool named = std::any_of(files.begin(), files.end(), [&](const SetAsideFile& o) {
                return o.keptAs == f.keptAs;
            });
            if (!named) files.push_back(f);
        }
    }
    // A file the user has taken away since needs no word.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const SetAsideFile& f) { return !QFileInfo::exists(f.keptAs); }),
                files.end());
    if (!files.empty()) ShowUserMessage(MessageIcon::Warning, title, SetAsideNotice(files));
    // This runs even when no box was shown, so the record is still rewritten without entries whose
    // kept file no longer lies there.
    ForgetNamedSetAsideFiles(files);
    return !files.empty();
}
}  // namespace

bool ShowSetAsideNotice(const QString& title) {
    return nameInOneBox(title, false);
}

bool ShowUnnamedSetAsideNotice(const QString& title) {
    return nameInOneBox(title, true);
}

}  // namespace tilm
