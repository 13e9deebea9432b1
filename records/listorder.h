#pragma once

// The order in which lists of names are shown to the user.

#include <vector>

#include "sensortables.h"

namespace tilm {

// Sorts the entries by their text as a reader of the user's language expects
// (QLocale's collation): case does not count, digits compare as numbers
// ("Block 2" before "Block 10"); equal texts keep their order.
void SortForReader(std::vector<ListEntry>& entries);

}  // namespace tilm
