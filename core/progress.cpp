/*
 * Forwards progress calls to the one installed sink, held in a file-local pointer; when none is
 * installed, each call does nothing.
 */
#include "progress.h"

namespace tilm {

namespace {
ProgressSink* g_sink = nullptr;
}

void SetProgressSink(ProgressSink* sink) { g_sink = sink; }
ProgressSink* CurrentProgressSink() { return g_sink; }

void ProgressSetSteps(int count) {
    if (g_sink) g_sink->setSteps(count);
}
void ProgressShow() {
    if (g_sink) g_sink->show();
}
void ProgressStep() {
    if (g_sink) g_sink->step();
}
void ProgressHide() {
    if (g_sink) g_sink->hide();
}

}  // namespace tilm
