/*
 * Checks that the shared trace log hands its sink a formatted line only if the line's level does
 * not exceed the log's own.
 */
#include "Components/Base/OS/ktTraceLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The context is the vector given to setSink; push_back copies the text into a string.
void collectTraceLine(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

} // namespace

TEST(ktTraceLog, WritesOnlyLinesAtOrBelowItsLevel) {
    ktTraceLog& log = ktTraceLog::instance();
    std::vector<std::string> lines;
    log.setSink(collectTraceLine, &lines);
    struct Case {
        int logLevel;
        int lineLevel;
        bool written;
    };
    const Case cases[] = {{0, 1, false}, {0, 0, true}, {3, 3, true}, {3, 4, false}, {4, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logLevel << " " << c.lineLevel);
        lines.clear();
        log.setLevel(c.logLevel);
        log.print(c.lineLevel, "value %d %s\n", 42, "x");
        ASSERT_EQ(lines.size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_EQ(lines[0], "value 42 x\n");
        }
    }
    // The log outlives this test, so the sink must let go of the local vector.
    log.setLevel(0);
    log.setSink(nullptr, nullptr);
}
