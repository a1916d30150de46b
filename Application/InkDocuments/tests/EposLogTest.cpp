// The pen-ink log: the line format on a fixed clock and time zone, the
// threshold, the level names and the restart of the file at its size cap.

#include "Application/InkDocuments/EposLog.h"

#include "Components/Platform/Base/Base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Writes real log lines and reads the file back to check them. The fixture pins down what would
// vary between runs: this clock answers one fixed moment, the time zone is UTC and the folder is
// named by the process id. Clock, level, size cap and time zone belong to the whole process, so
// `TearDown` sets them again for the tests that follow. The last two tests need no log file and
// check the level names and the default path.
int64_t fixedClock() {
    return 1700000000; // 2023-11-14 22:13:20 UTC
}

// A missing file reads as an empty string, which the threshold test relies on for lines that must
// not be written.
std::string slurpLog(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EposLogFile : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because `setenv` may invalidate the pointer. `hadTz_` tells a
        // variable that was unset from one that was set but empty.
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ.
        tzset();
        folder_ = fs::path(testing::TempDir()) / ("epos_log_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        // Neither the folder nor "sub" exists at this point, so the log has to create both levels.
        path_ = folder_ / "sub" / "epos.log";
        Epos::setLogFileName(path_.string());
        Epos::setLogClock(&fixedClock);
        Epos::setLogLevel(Epos::WARNING);
    }
    void TearDown() override {
        Epos::setLogClock(nullptr);
        Epos::setLogLevel(Epos::WARNING);
        Epos::setLogMaxSize(10485760);
        fs::remove_all(folder_);
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    fs::path folder_, path_;
    std::string oldTz_;
    bool hadTz_ = false;
};

} // namespace

TEST_F(EposLogFile, WritesOneLineInItsFormatIntoAFolderItMakes) {
    // The answer is the threshold in force, WARNING, not the level of the line.
    EXPECT_EQ(Epos::log("WpiParser", "parse", "file not found", Epos::SEVERE), Epos::WARNING);
    const std::string expected = "[2023.11.14 22:13:20] [" + std::to_string(GetCurrentThreadId()) +
                                 "] SEVERE file not found\tWpiParser::parse()\n";
    EXPECT_EQ(slurpLog(path_), expected);
}

TEST_F(EposLogFile, WritesOnlyLevelsUpToTheThreshold) {
    struct Case {
        int32_t threshold, level;
        bool written;
        const char* name;
    };
    // A line is written when its level is not above the threshold: with 1, level 1 is written and
    // level 2 is not. Level 7 has no name but still passes a threshold of 7, leaving two spaces
    // before its text.
    const Case cases[] = {
        {1, 0, true, "SEVERE"}, {1, 1, true, "WARNING"}, {1, 2, false, "INFO"},
        {1, 3, false, "FINE"},  {1, 5, false, "FINEST"}, {5, 4, true, "FINER"},
        {5, 5, true, "FINEST"}, {7, 7, true, ""},        {7, 2, true, "INFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + "/" + std::to_string(c.level));
        // Removes the previous case's line, so whatever is read below comes from this case.
        fs::remove_all(folder_);
        Epos::setLogLevel(c.threshold);
        EXPECT_EQ(Epos::getLogLevel(), c.threshold);
        EXPECT_EQ(Epos::log("C", "m", "text", c.level), c.threshold);
        const std::string written = slurpLog(path_);
        if (!c.written) {
            EXPECT_EQ(written, "");
            continue;
        }
        EXPECT_NE(written.find("] " + std::string(c.name) + " text\tC::m()\n"), std::string::npos)
            << written;
    }
}

TEST_F(EposLogFile, ALineThatReachesTheCapMakesTheNextStartTheFileAnew) {
    const std::string big(10485760, 'x'); // one line alone fills the cap
    Epos::log("Big", "write", big.c_str(), Epos::SEVERE);
    // The long line is written whole, with its prefix on top of the 10485760 characters. The cap
    // does not cut a line; it takes effect at the next one.
    EXPECT_GT(fs::file_size(path_), 10485760u);
    Epos::log("Small", "write", "after", Epos::SEVERE);
    const std::string after = slurpLog(path_);
    EXPECT_EQ(after.rfind("[2023.11.14 22:13:20]", 0), 0u);
    EXPECT_NE(after.find("after\tSmall::write()\n"), std::string::npos);
    // Far below the size of the first line, so the old content must be gone and not merely
    // followed by the new line.
    EXPECT_LT(after.size(), 200u);
    Epos::log("Small", "write", "again", Epos::SEVERE);
    EXPECT_NE(slurpLog(path_).find("after"), std::string::npos); // appended this time
}

TEST(EposLog, LevelNamesAndTheirLevels) {
    struct Case {
        const char* name;
        int32_t level;
    };
    // Names match only in upper case and in full. Anything else, even "FINEST " with a trailing
    // space, answers 2, the level of INFO.
    const Case cases[] = {{"SEVERE", 0}, {"WARNING", 1}, {"INFO", 2},   {"FINE", 3},
                          {"FINER", 4},  {"FINEST", 5},  {"info", 2},   {"Info", 2},
                          {"", 2},       {"severe", 2},  {"FINEST ", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Epos::logLevelFromName(c.name), c.level);
    }
    EXPECT_EQ(Epos::logLevelFromName(nullptr), 2);
    EXPECT_STREQ(Epos::logLevelName(3), "FINE");
    EXPECT_STREQ(Epos::logLevelName(6), "");
    EXPECT_STREQ(Epos::logLevelName(-1), "");
}

TEST(EposLog, TheDefaultFileIsInTheUsersStateFolder) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string old = state ? state : "";
    setenv("XDG_STATE_HOME", "/tmp/state-here", 1);
    // The name is reset after the variable has changed, so that the default path is worked out
    // from the new folder. The same is done at the end, once the old value is back.
    Epos::setLogFileName("");
    EXPECT_EQ(Epos::logFileName(), "/tmp/state-here/Verniq/Quillmere Nuvex Edition/epos.log");
    if (state)
        setenv("XDG_STATE_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    Epos::setLogFileName("");
}
