/*
 * Feeds lists of argument strings to the command-line parser and checks the plain fields of the
 * result. The local helpers convert UTF-8 literals into the program's string type and back, so the
 * cases read as a user would type them. No application runs and no state is shared. One case also
 * copies the parsed values into a local options object.
 */
#include "Application/Shell/Program/TpCommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using ktString::IString;

namespace {

TpCommandLine parse(std::initializer_list<const char*> arguments) {
    std::vector<IString> list;
    for (const char* a : arguments)
        list.emplace_back(a, ktString::UTF8);
    return TpCommandLine::parse(list);
}

std::string u8(const IString& s) {
    return s.asUTF8();
}

} // namespace

TEST(TpCommandLine, DefaultsWithoutArguments) {
    const TpCommandLine line = parse({});
    EXPECT_FALSE(line.noCheck);
    EXPECT_FALSE(line.console);
    EXPECT_FALSE(line.version);
    EXPECT_TRUE(line.firstPath.isEmpty());
    EXPECT_EQ(line.canvasWidth, 1680);
    EXPECT_EQ(line.canvasHeight, 1050);
    EXPECT_EQ(line.windowWidth, 1680);
    EXPECT_EQ(line.windowHeight, 1050);
    EXPECT_FLOAT_EQ(line.playbackSpeed, 1.0f);
    EXPECT_EQ(line.loopCount, 1);
}

TEST(TpCommandLine, FlagSwitchesIgnoreCaseAndLaterOnesWin) {
    struct Case {
        std::initializer_list<const char*> args;
        bool noCheck, console, version;
    };
    const Case cases[] = {
        {{"/version"}, false, false, true},
        {{"/VeRsIoN"}, false, false, true},
        {{"/NOCHECK", "/CHECK"}, false, false, false},
        {{"/CHECK", "/nocheck"}, true, false, false},
        {{"/CONSOLE", "/NOCONSOLE"}, false, false, false},
        {{"/noconsole", "/console"}, false, true, false},
        {{"/VERSIONX", "/NOCHEK", "/console="}, false, false, false},
    };
    for (const Case& c : cases) {
        // The trace shows just the first argument, so each list needs at least one; an empty list
        // has nothing to dereference.
        SCOPED_TRACE(*c.args.begin());
        const TpCommandLine line = parse(c.args);
        EXPECT_EQ(line.noCheck, c.noCheck);
        EXPECT_EQ(line.console, c.console);
        EXPECT_EQ(line.version, c.version);
        EXPECT_TRUE(line.firstPath.isEmpty());
    }
}

TEST(TpCommandLine, ValueSwitches) {
    const TpCommandLine line =
        parse({"/testrecording=/tmp/r.xml", "/TESTSAVEIMAGE=out.png", "/CANVASX=800",
               "/appwidth=640", "/AppHeight=480", "/Speed=2.5", "/Loop=2.9"});
    EXPECT_EQ(u8(line.testRecordingPath), "/tmp/r.xml");
    EXPECT_EQ(u8(line.testSaveImagePath), "out.png");
    EXPECT_EQ(line.canvasWidth, 800);
    EXPECT_EQ(line.canvasHeight, 1050);
    EXPECT_EQ(line.windowWidth, 640);
    EXPECT_EQ(line.windowHeight, 480);
    // Speed takes the whole part of its value, as the loop count does: 2.5 becomes 2.0 and 2.9
    // becomes 2.
    EXPECT_FLOAT_EQ(line.playbackSpeed, 2.0f);
    EXPECT_EQ(line.loopCount, 2);
    EXPECT_TRUE(line.firstPath.isEmpty());

    TpStartupOptions options;
    line.storeInto(options);
    EXPECT_TRUE(options.hasTestRecording());
    EXPECT_EQ(options.canvasWidth, 800);
    EXPECT_EQ(options.canvasHeight, 1050);
    EXPECT_FLOAT_EQ(options.playbackSpeed, 2.0f);
}

// A canvas width counts from 1 to 30000; outside that range, or without a leading number, the
// earlier value stays. Blanks before the digits and text after them are tolerated, so " 12px"
// gives 12.
TEST(TpCommandLine, NumbersThatDoNotReadKeepTheOption) {
    struct Case {
        const char* arg;
        int32_t width;
    };
    const Case cases[] = {{"/CANVASX=abc", 1680}, {"/CANVASX=", 1680},     {"/CANVASX=0", 1680},
                          {"/CANVASX=-5", 1680},  {"/CANVASX=30001", 1680}, {"/CANVASX=30000", 30000},
                          {"/CANVASX= 12px", 12}, {"/CANVASX=99999999999", 1680}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(parse({c.arg}).canvasWidth, c.width);
    }
    // A bad value keeps what an earlier switch set, here 640, and does not return to the default
    // 1680.
    EXPECT_EQ(parse({"/CANVASX=640", "/CANVASX=oops"}).canvasWidth, 640);
    EXPECT_FLOAT_EQ(parse({"/Speed=fast"}).playbackSpeed, 1.0f);
    // Speed and loop count have no lower bound of 1: -3 and 0 are taken as given. The fraction is
    // cut toward zero, so -1.5 gives -1, not -2.
    EXPECT_FLOAT_EQ(parse({"/Speed=-3"}).playbackSpeed, -3.0f);
    EXPECT_EQ(parse({"/Loop=0"}).loopCount, 0);
    EXPECT_EQ(parse({"/Loop=-1.5"}).loopCount, -1);
    EXPECT_EQ(parse({"/Loop=x"}).loopCount, 1);
}

TEST(TpCommandLine, OnlyTheFirstPathCounts) {
    EXPECT_EQ(u8(parse({"a.png", "b.png"}).firstPath), "a.png");
    EXPECT_EQ(u8(parse({"/NOCHECK", "/home/me/a b.png", "c.png"}).firstPath), "/home/me/a b.png");
    // A slash-word that is no switch and no absolute path is a misspelt
    // switch: ignored.
    EXPECT_EQ(u8(parse({"/NOCHEK", "c.png"}).firstPath), "c.png");
    // This argument and the next both hold an equals sign and several slashes, so neither
    // character alone tells a switch from a path. Here the equals sign comes before the second
    // slash.
    EXPECT_TRUE(parse({"/TESTRECORDNG=/tmp/r.xml"}).firstPath.isEmpty());
    EXPECT_EQ(u8(parse({"/home/me/a=b.png"}).firstPath), "/home/me/a=b.png");
}
