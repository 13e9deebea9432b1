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

// Real time per iteration of each benchmark: the median of its repetitions,
// or its one run's time when it ran once.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians, singles;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            std::map<std::string, double>* into = nullptr;
            if (r.run_type == Run::RT_Iteration)
                into = &singles;
            else if (r.aggregate_name == "median")
                into = &medians;
            if (!into || r.error_occurred) continue;
            // Keyed by the full name and by the bare function name, so a
            // case is found whatever options (min time, repetitions) the run had.
            (*into)[r.run_name.str()] = r.GetAdjustedRealTime();
            (*into)[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const double* time(const std::string& name) const {
        for (const auto* from : {&medians, &singles}) {
            const auto it = from->find(name);
            if (it != from->end()) return &it->second;
        }
        return nullptr;
    }
};

bool hasOption(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(name, 0) == 0) return true;
    return false;
}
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
    // Each benchmark runs several times, its repetitions interleaved with
    // the other benchmarks' so that a busy moment of the machine falls on
    // both sides of a ratio, and the ratio is taken from the medians; the
    // command line may ask otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string defaults[] = {"--benchmark_repetitions=7",
                              "--benchmark_display_aggregates_only=true",
                              "--benchmark_enable_random_interleaving=true"};
    for (std::string& option : defaults)
        if (!tilmbench::hasOption(argc, argv, option.substr(0, option.find('='))))
            args.push_back(option.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    tilmbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The console reporter may end on a colour reset without a line break.
    std::printf("\n");
    for (const auto& c : tilmbench::cases()) {
        const double* o = reporter.time(c.ours);
        const double* b = reporter.time(c.baseline);
        if (!o || !b || *b <= 0) continue;
        std::printf("ratio %s %.3f\n", c.name.c_str(), *o / *b);
    }
    return 0;
}
