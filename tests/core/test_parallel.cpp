// Work spread over the cores: every piece done once, failures passed on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "parallel.h"

TEST(ParallelFor, EveryPieceOnceAndTheFirstFailureThrown) {
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
        std::vector<std::atomic<int>> calls(count);
        tilm::ParallelFor(count, [&](size_t i) { ++calls[i]; });
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "piece " << i << " of " << count;
    }
    std::atomic<int> done{0};
    EXPECT_THROW(tilm::ParallelFor(50,
                                   [&](size_t i) {
                                       if (i == 7) throw std::runtime_error("piece 7");
                                       ++done;
                                   }),
                 std::runtime_error);
    EXPECT_EQ(done, 49);  // the other pieces still ran
}
