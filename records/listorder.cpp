/*
 * Orders list entries by their text the way the current locale's collation sorts words, ignoring
 * case and comparing digit runs numerically.
 */
#include "listorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace tilm {

void SortForReader(std::vector<ListEntry>& entries) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const ListEntry& a, const ListEntry& b) {
                         return collator.compare(a.text, b.text) < 0;
                     });
}

}  // namespace tilm
