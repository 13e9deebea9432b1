#pragma once

namespace tilm {

// Keeps memory the program frees for its next use instead of handing it
// back to the system at once: a chart of a season allocates and frees some
// tens of megabytes on every build, and memory fetched anew from the system
// costs a page fault for every 4 KiB it touches. Called once at start.
void KeepFreedMemoryForReuse();

}  // namespace tilm
