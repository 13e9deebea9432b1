#include <benchmark/benchmark.h>

#include <QCoreApplication>
#ifdef TILM_BENCH_WIDGETS
#include <QApplication>
#endif

#include <cstdio>
#include <map>
#include <vector>

#include "benchratio.h"

namespace tilmbench {

namespace {
struct RatioCase {
    std::string name, ours, baseline;
};
std::vector<RatioCase>& cases() {
    static std::vector<RatioCase> c;
    return c;
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;  // real time per iteration
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean") {
                // Keyed by the full name and by the bare function name, so a
                // case is found whatever options (min time, repetitions) the run had.
                times[r.run_name.str()] = r.GetAdjustedRealTime();
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

bool RegisterRatio(const std::string& caseName, const std::string& ours,
                   const std::string& baseline) {
    cases().push_back({caseName, ours, baseline});
    return true;
}

}  // namespace tilmbench

int main(int argc, char** argv) {
#ifdef TILM_BENCH_WIDGETS
    // Benchmarks that draw charts need widgets; they run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    tilmbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The console reporter may end on a colour reset without a line break.
    std::printf("\n");
    for (const auto& c : tilmbench::cases()) {
        auto o = reporter.times.find(c.ours);
        auto b = reporter.times.find(c.baseline);
        if (o == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        std::printf("ratio %s %.3f\n", c.name.c_str(), o->second / b->second);
    }
    return 0;
}
