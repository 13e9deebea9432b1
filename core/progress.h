#pragma once

// The shared progress window, reachable from logic code: the window installs
// itself as the sink; without a window the calls do nothing.

namespace tilm {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setSteps(int count) = 0;
    virtual void show() = 0;
    virtual void step() = 0;
    virtual void hide() = 0;
};

void SetProgressSink(ProgressSink* sink);
ProgressSink* CurrentProgressSink();

void ProgressSetSteps(int count);
void ProgressShow();
void ProgressStep();
void ProgressHide();

}  // namespace tilm
