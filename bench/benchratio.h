#pragma once

// Benchmarks measure our code and its baseline in the same run; the main
// prints one line per case at the end: "ratio <case> <ours / baseline>".

#include <string>

namespace tilmbench {

// Registers a case: the names are the benchmarks' full names as reported.
bool RegisterRatio(const std::string& caseName, const std::string& ours,
                   const std::string& baseline);

}  // namespace tilmbench

#define TILM_BENCH_RATIO(caseName, ours, baseline) \
    static bool tilm_ratio_##caseName = tilmbench::RegisterRatio(#caseName, ours, baseline)
