#include "Application/Tools/Canvas/TpSlowPreview.h"

#include <gtest/gtest.h>

#include <vector>

// Each timed preview decides for the next one alone: slow after a step of
// more than 0.2 s, fast again after the next quick one.
TEST(TpSlowPreview, OnlyAPreviewOfMoreThanAFifthOfASecondMakesTheNextOneSlow) {
    struct Case {
        const char* label;
        std::vector<double> seconds;
        bool slowAfter;
    };
    const Case cases[] = {
        {"nothing timed", {}, false},
        {"one quick step", {0.01}, false},
        {"exactly the limit", {0.2}, false},
        {"just over it", {0.2001}, true},
        {"a slow step", {1.5}, true},
        {"slow, then quick", {1.5, 0.05}, false},
        {"quick, then slow", {0.05, 0.3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TpSlowPreview::reset();
        for (double s : c.seconds)
            TpSlowPreview::record(s);
        EXPECT_EQ(TpSlowPreview::isSlow(), c.slowAfter);
    }
    TpSlowPreview::reset();
    EXPECT_FALSE(TpSlowPreview::isSlow());
}
