#include "Components/Base/OS/ktConsoleLogWriter.h"
#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/OS/ktLog.h"
#include "Components/Base/OS/ktOSLogStreams.h"
#include "Components/Base/OS/Win32/ktWinConsoleLogWriter.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"

using ktDebugTools::ktDebugOutput;
using ktString::IString;
using namespace ktOSTest;

namespace {

// Installs a console writer with logging on and "Paint" enabled; undoes
// all of it afterwards.
class ktLogTest : public testing::Test {
protected:
    void SetUp() override {
        setConsoleLogWriter(&writer);
        ktLog::enableLogging();
        ktLog::enableChannel("Paint");
    }
    void TearDown() override {
        ktLog::disableChannel("Paint");
        ktLog::disableLogging();
        setConsoleLogWriter(nullptr);
    }
    static std::string captured(void (*emit)()) {
        testing::internal::CaptureStdout();
        emit();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    ktConsoleLogWriter writer;
};

class ktOSLogStreamTest : public ScratchDir {
protected:
    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            ktOS::logStreams().stream(i).setIndent(0);
            ktOS::logStreams().stream(i).setLevel(0);
            ktOS::logStreams().stream(i).close();
        }
        ScratchDir::TearDown();
    }
    ktOS::LogStream& stream0() { return ktOS::logStreams().stream(0); }
};

class ktDebugOutputTest : public ScratchDir {};

} // namespace

TEST_F(ktLogTest, EnabledChannelsPrintOneLineEach) {
    EXPECT_EQ(captured([] { ktLog::log("Paint", "ready"); }), "Paint - ready\n");
    EXPECT_EQ(captured([] { ktLog::log("Paint", "%s %d %S", "layers", 3, u"wide"); }),
              "Paint - layers 3 wide\n");
    EXPECT_EQ(captured([] { ktLog::logW("Paint", u"%S \u20ac %d", u"wide", 5); }),
              "Paint - wide \xe2\x82\xac 5\n");
    EXPECT_EQ(captured([] { ktLog::log("Never", "x"); }), "");
    EXPECT_FALSE(ktLog::isChannelEnabled("Never"));
}

TEST_F(ktLogTest, EqualNamesAreOneChannel) {
    static char copy[] = "Paint";
    EXPECT_TRUE(ktLog::isChannelEnabled(copy));
    ktLog::disableChannel(copy);
    EXPECT_FALSE(ktLog::isChannelEnabled("Paint"));
    EXPECT_EQ(captured([] { ktLog::log("Paint", "x"); }), "");
}

TEST_F(ktLogTest, ChannelNamesAreCopied) {
    {
        std::string name = "Transient";
        ktLog::enableChannel(name.c_str());
        name.assign(name.size(), 'x'); // the caller's text changes, then goes
    }
    EXPECT_TRUE(ktLog::isChannelEnabled("Transient"));
    EXPECT_FALSE(ktLog::isChannelEnabled("xxxxxxxxx"));
    EXPECT_EQ(captured([] { ktLog::log("Transient", "kept"); }), "Transient - kept\n");
    ktLog::disableChannel("Transient");
    EXPECT_FALSE(ktLog::isChannelEnabled(nullptr));
}

TEST_F(ktLogTest, TheMasterSwitchAndTheWriterSilenceEverything) {
    ktLog::disableLogging();
    EXPECT_FALSE(ktLog::isLoggingEnabled());
    EXPECT_EQ(captured([] { ktLog::log("Paint", "x"); }), "");
    EXPECT_TRUE(ktLog::isChannelEnabled("Paint")); // states are kept
    ktLog::enableLogging();
    EXPECT_EQ(captured([] { ktLog::log("Paint", "back"); }), "Paint - back\n");

    setConsoleLogWriter(nullptr);
    EXPECT_EQ(captured([] { ktLog::log("Paint", "x"); }), "");
}

TEST(ktWinConsoleLogWriter, AnnouncesItselfOnBothStreams) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    { ktWinConsoleLogWriter console; }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Stdout console Allocated\n");
    EXPECT_EQ(err, "Stderr console Allocated\n");
}

TEST_F(ktOSLogStreamTest, IndentsTheLinesOfFormats) {
    ASSERT_TRUE(stream0().open(wpath("log"), false));
    EXPECT_EQ(stream0().setIndent(4), 0);
    stream0().print("a\nb");
    stream0().print("c\n");
    // Line feeds inside arguments get no indentation.
    stream0().print("%s\n", "x\ny");
    EXPECT_EQ(stream0().setIndent(-8), 4);
    EXPECT_EQ(stream0().currentIndent(), 0);
    stream0().print("%d\n", 7);
    stream0().close();
    EXPECT_EQ(readFile(path("log")), "    a\n    bc\n    x\ny\n7\n");
}

TEST_F(ktOSLogStreamTest, ClosedStreamsSwallowEverythingAndIgnoreSettings) {
    ktOS::LogStreams& streams = ktOS::logStreams();
    EXPECT_FALSE(streams.isOpen());
    streams.print("lost\n");
    EXPECT_EQ(stream0().setIndent(8), 0);
    EXPECT_EQ(stream0().currentIndent(), 0);

    streams.setLevel(5); // reaches no stream: none is open
    ASSERT_TRUE(streams.open(wpath("log"), false));
    EXPECT_EQ(streams.level(), 0);
    streams.print(1, "hidden\n");
    streams.print(0, "shown\n");
    streams.setLevel(2);
    streams.print(2, "now %s\n", "shown");
    streams.close();
    EXPECT_EQ(readFile(path("log")), "shown\nnow shown\n");

    ASSERT_TRUE(streams.open(wpath("log"), true)); // append
    streams.printTimestamp();
    streams.close();
    const std::string text = readFile(path("log"));
    EXPECT_EQ(text.rfind("shown\nnow shown\nTimestamp: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ktOSLogStreamTest, WritesToBothStreamsAndToStandardOutput) {
    ktOS::LogStreams& streams = ktOS::logStreams();
    ASSERT_TRUE(streams.stream(0).open(wpath("zero"), false));
    ASSERT_TRUE(streams.stream(1).open(IString(u"-"), false));
    testing::internal::CaptureStdout();
    streams.printBoth("both %d\n", 2);
    streams.stream(1).close(); // standard output is not closed
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "both 2\n");
    streams.close();
    EXPECT_EQ(readFile(path("zero")), "both 2\n");
    EXPECT_NE(std::fputs("", stdout), EOF);
}

TEST_F(ktOSLogStreamTest, ScopedIndentFollowsTheLevel) {
    ASSERT_TRUE(stream0().open(wpath("log"), false));
    stream0().setLevel(1);
    {
        ktOS::ScopedIndent indent(1);
        EXPECT_EQ(stream0().currentIndent(), 4);
        {
            ktOS::ScopedIndent tooVerbose(2);
            EXPECT_EQ(stream0().currentIndent(), 4);
        }
        ktOS::logStreams().print("in\n");
    }
    EXPECT_EQ(stream0().currentIndent(), 0);
    ktOS::logStreams().print("out\n");
    stream0().close();
    EXPECT_EQ(readFile(path("log")), "    in\nout\n");
}

TEST_F(ktOSLogStreamTest, TextHelpers) {
    EXPECT_STREQ(ktOS::durationText(75.5), ""); // stream 0 closed
    ASSERT_TRUE(stream0().open(wpath("log"), false));
    EXPECT_STREQ(ktOS::durationText(75.5), "01:15 minutes");
    EXPECT_STREQ(ktOS::durationText(3.25), "3.250 seconds");
    EXPECT_STREQ(ktOS::durationText(59.5), "59.500 seconds");
    EXPECT_STREQ(ktOS::durationText(3600), "60:00 minutes");
    EXPECT_STREQ(ktOS::pluralSuffix(1), "");
    EXPECT_STREQ(ktOS::pluralSuffix(0), "s");
    EXPECT_STREQ(ktOS::pluralSuffix(2), "s");
    EXPECT_STREQ(ktOS::boolText(true), "true");
    EXPECT_STREQ(ktOS::boolText(false), "false");
}

TEST_F(ktDebugOutputTest, ADisabledOutputDoesNothingAtAll) {
    writeFile(path("trace.dbg"), "from an earlier run");
    ktDebugOutput output(IString(u"actions"), wpath("trace.dbg"));
    EXPECT_FALSE(output.isEnabled());
    EXPECT_EQ(output.print("%s", "x"), 0);
    output.beginBlock(IString(u"title"));
    output.beginBlockf("block %d", 1);
    EXPECT_EQ(output.depth(), 0u);
    output.endBlock();
    EXPECT_EQ(output.depth(), 0u);
    output.printText(IString(u"t"));
    EXPECT_EQ(readFile(path("trace.dbg")), "from an earlier run");
}

TEST_F(ktDebugOutputTest, AnEnabledOutputStartsItsFileAfreshAndIndentsBlocks) {
    writeFile(path("trace.dbg"), "from an earlier run");
    {
        ktDebugOutput output("actions", path("trace.dbg").c_str());
        output.setEnabled(true);
        output.beginBlock(IString(u"Actions"));
        EXPECT_EQ(output.print("count %d\n", 2), 8);
        output.beginBlockf("%S", u"Inner");
        output.printText(IString(u"text\n"));
        output.endBlock();
        output.printUnindented("flat\n");
        output.endBlock();
        EXPECT_EQ(output.depth(), 0u);
        // Each write is on disk at once.
        EXPECT_EQ(readFile(path("trace.dbg")).substr(0, 8), "Actions\n");
    }
    EXPECT_EQ(readFile(path("trace.dbg")), "Actions\n"
                                           "{\n"
                                           "   count 2\n"
                                           "   Inner\n"
                                           "   {\n"
                                           "      text\n"
                                           "   }\n"
                                           "flat\n"
                                           "}\n");
}

TEST_F(ktDebugOutputTest, LongTextsAreWrittenWhole) {
    ktDebugOutput output("long", path("long.dbg").c_str());
    output.setEnabled(true);
    const std::string text(1000, 'z');
    EXPECT_EQ(output.print("%s|", text.c_str()), 1001);
    EXPECT_EQ(readFile(path("long.dbg")), text + "|");
}

TEST_F(ktDebugOutputTest, ChoosesItsTarget) {
    EXPECT_TRUE(ktDebugOutput("a", "").writesToStandardOutput());
    EXPECT_TRUE(ktDebugOutput("a", "stdout").writesToStandardOutput());
    EXPECT_TRUE(ktDebugOutput("a", "stderr").writesToStandardError());
    ktDebugOutput upper("a", "STDOUT");
    EXPECT_FALSE(upper.writesToStandardOutput());
    EXPECT_FALSE(upper.writesToStandardError());
    EXPECT_FALSE(pathExists("STDOUT")); // disabled: no file is touched

    ktDebugOutput toStdout("a", "stdout");
    toStdout.setEnabled(true);
    ktDebugOutput* pointer = &toStdout;
    testing::internal::CaptureStdout();
    {
        ktDebugTools::ScopedBlock block(&pointer, "Scope %d", 1);
        toStdout.print("inside\n");
    }
    ktDebugTools::beginScopedBlock(&pointer, "Again");
    toStdout.endBlock();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Scope 1\n{\n   inside\n}\nAgain\n{\n}\n");
}

TEST(ktDebugOutput, IndentationDeepensThreeSpacesALevelThenCounts) {
    EXPECT_STREQ(ktDebugOutput::indentation(0).asChar(), "");
    EXPECT_STREQ(ktDebugOutput::indentation(1).asChar(), "   ");
    EXPECT_EQ(ktDebugOutput::indentation(10).length(), 30u);
    EXPECT_EQ(std::string(ktDebugOutput::indentation(11).asChar()), "-1->" + std::string(30, ' '));
    EXPECT_EQ(std::string(ktDebugOutput::indentation(12).asChar()), "-2->" + std::string(30, ' '));
}
