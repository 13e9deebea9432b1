// Freed memory kept for reuse: a block of some megabytes comes from the
// heap, which keeps it when freed, not from a mapping of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "memorypolicy.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <unistd.h>

TEST(MemoryPolicy, BlocksOfSomeMegabytesComeFromTheHeap) {
    tilm::KeepFreedMemoryForReuse();
    void* block = std::malloc(24 * 1024 * 1024);
    ASSERT_NE(block, nullptr);
    // The heap ends at the program break; a mapped block lies far above it.
    EXPECT_LT(static_cast<char*>(block), static_cast<char*>(sbrk(0)));
    std::free(block);
}
#endif
