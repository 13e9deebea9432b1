/*
 * Drives the installed progress window through the free Progress* calls, checking that stepping
 * never lets the bar reach its maximum of 32767 and that a new step count resets the bar.
 */
#include <gtest/gtest.h>

#include <QProgressBar>

#include "frmprogress.h"
#include "progress.h"

using namespace tilm;

TEST(ProgressWindow, StepsStopShortOfTheMaximum) {
    frmProgress* w = frmProgress::install();
    ASSERT_EQ(CurrentProgressSink(), w);
    const struct {
        int count;
        int steps;
        float value;
    } cases[] = {
        {4, 3, 24575.25f},  // the fourth step would reach 32767
        {4, 10, 24575.25f}, {0, 1, 0.0f}, {1, 5, 0.0f}, {3, 2, 21844.666f},
    };
    // Each step adds 32767 / count, but a step that would reach 32767 is dropped. With 4, three
    // steps give 24575.25 and further steps change nothing. With a count of 1, no step counts at
    // all.
    for (const auto& c : cases) {
        ProgressSetSteps(c.count);
        ProgressShow();
        EXPECT_TRUE(w->isVisible());
        for (int i = 0; i < c.steps; ++i) ProgressStep();
        EXPECT_NEAR(w->value(), c.value, 0.01) << c.count << " " << c.steps;
        EXPECT_LT(w->prgBar()->value(), frmProgress::kMaximum);
        ProgressHide();
        EXPECT_FALSE(w->isVisible());
    }
    ProgressSetSteps(4);
    EXPECT_FLOAT_EQ(w->stepSize(), 8191.75f);
    ProgressStep();
    // A new count resets the bar, visible or not.
    ProgressSetSteps(10);
    EXPECT_EQ(w->value(), 0.0f);
    EXPECT_EQ(w->prgBar()->maximum(), 32767);
}
