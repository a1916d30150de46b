#include "Components/Base/OS/ktOSProcessManager.h"

#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <thread>

using ktOS::ExecutableResult;
using ktOS::ExitResult;
using ktOS::Filename;
using ktOS::ProcessManager;
using ktOS::ProcessManagerImpl;
using ktString::IString;
using namespace ktOSTest;
using PlatformTestSupport::ScopedEnv;

namespace {

ktIStringArray command(std::initializer_list<std::string> parts) {
    ktIStringArray out;
    for (const std::string& part : parts)
        out.pushBack(text(part));
    return out;
}

ProcessManagerImpl* manager() {
    return dynamic_cast<ProcessManagerImpl*>(ProcessManager::instance());
}

// True once the process has ended (gone, or a zombie nobody has reaped yet).
bool hasEnded(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() &&
           (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

class ktOSProcessManagerTest : public ScratchDir {};

} // namespace

TEST_F(ktOSProcessManagerTest, RunReturnsTheChildsExitCode) {
    ExitResult result =
        ProcessManager::instance()->run(command({"/bin/sh", "-c", "exit 7"}), Filename());
    EXPECT_FALSE(result.error.isError()) << result.error.messageAsChar();
    EXPECT_EQ(result.exitCode, 7);

    // A bare name is found through PATH.
    result = ProcessManager::instance()->run(command({"sh", "-c", "exit 0"}), Filename());
    EXPECT_FALSE(result.error.isError());
    EXPECT_EQ(result.exitCode, 0);

    // A child ended by a signal reports 128 plus the signal number.
    result =
        ProcessManager::instance()->run(command({"/bin/sh", "-c", "kill -TERM $$"}), Filename());
    EXPECT_FALSE(result.error.isError());
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
}

TEST_F(ktOSProcessManagerTest, ProgramsTheChildLeftRunningAreKilledWhenRunReturns) {
    const std::string pidFile = path("grandchild");
    ExitResult result = ProcessManager::instance()->run(
        command({"/bin/sh", "-c", "sleep 300 & echo $! > \"$0\"; exit 3", pidFile}), Filename());
    ASSERT_FALSE(result.error.isError()) << result.error.messageAsChar();
    EXPECT_EQ(result.exitCode, 3);
    const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(pidFile)));
    ASSERT_GT(grandchild, 0);
    // The kill is sent before run returns; its delivery is asynchronous.
    for (int i = 0; i < 500 && !hasEnded(grandchild); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(hasEnded(grandchild));
}

TEST_F(ktOSProcessManagerTest, ArgumentsReachTheChildExactlyAsGiven) {
    const std::string out = path("args");
    ExitResult result = ProcessManager::instance()->run(
        command({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "c:\\dir\\",
                 "\"quoted", "", "$HOME;x"}),
        Filename());
    ASSERT_FALSE(result.error.isError());
    EXPECT_EQ(readFile(out), "a b|c:\\dir\\|\"quoted||$HOME;x|");
}

TEST_F(ktOSProcessManagerTest, TheChildRunsInTheWorkingDirectoryWithItsOwnProcessGroup) {
    ASSERT_EQ(::mkdir(path("work").c_str(), 0700), 0);
    ExitResult result = ProcessManager::instance()->run(
        command({"/bin/sh", "-c", "pwd > out; cut -d' ' -f5 /proc/$$/stat > group; echo $$ > me"}),
        Filename(wpath("work")));
    ASSERT_FALSE(result.error.isError());
    EXPECT_EQ(readFile(path("work/out")), path("work") + "\n");
    const std::string group = readFile(path("work/group"));
    const std::string me = readFile(path("work/me"));
    ASSERT_FALSE(group.empty());
    EXPECT_EQ(std::stol(group), std::stol(me));
}

TEST_F(ktOSProcessManagerTest, StandardStreamsCanBeWithheld) {
    ProcessManager* processes = ProcessManager::instance();
    EXPECT_TRUE(processes->inheritsStdHandles());
    processes->setInheritStdHandles(false);
    ExitResult result = processes->run(
        command({"/bin/sh", "-c", "readlink /proc/$$/fd/0 /proc/$$/fd/2 > \"$0\"", path("out")}),
        Filename());
    processes->setInheritStdHandles(true);
    ASSERT_FALSE(result.error.isError());
    EXPECT_EQ(readFile(path("out")), "/dev/null\n/dev/null\n");
}

TEST_F(ktOSProcessManagerTest, StartLetsTheChildRunOnByItself) {
    const std::string marker = path("started");
    ktUtil::Error started = ProcessManager::instance()->start(
        command({"/bin/sh", "-c", "echo done > \"$0\"", marker}), Filename());
    ASSERT_FALSE(started.isError());
    for (int i = 0; i < 500 && readFile(marker) != "done\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(marker), "done\n");
}

TEST_F(ktOSProcessManagerTest, FindsProgramsThroughPathWithTheirExactTexts) {
    ASSERT_EQ(::mkdir(path("bin").c_str(), 0700), 0);
    writeFile(path("bin/tool.exe"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(path("bin/tool.exe").c_str(), 0755), 0);
    writeFile(path("bin/data"), "not a program");
    ASSERT_EQ(::chmod(path("bin/data").c_str(), 0644), 0);

    {
        ScopedEnv pathVariable("PATH", (":" + path("bin") + "::").c_str());
        ExecutableResult tool = manager()->findExecutable(command({"tool"}));
        EXPECT_FALSE(tool.error.isError());
        EXPECT_EQ(utf8(tool.path), path("bin/tool.exe"));

        ExecutableResult data = manager()->findExecutable(command({"data"}));
        EXPECT_EQ(data.error.code(), 3);
        EXPECT_STREQ(data.error.messageAsChar(), "data: program not found.");
    }
    {
        ScopedEnv pathVariable("PATH", nullptr);
        ExecutableResult bare = manager()->findExecutable(command({"sh"}));
        EXPECT_EQ(bare.error.code(), 3);
        EXPECT_STREQ(bare.error.messageAsChar(), "PATH environment variable not set.");
        // A name with a directory needs no PATH.
        ExecutableResult direct = manager()->findExecutable(command({path("bin/tool")}));
        EXPECT_FALSE(direct.error.isError());
        EXPECT_EQ(utf8(direct.path), path("bin/tool.exe"));
    }
    {
        ScopedEnv pathVariable("PATH", "");
        EXPECT_STREQ(manager()->findExecutable(command({"sh"})).error.messageAsChar(),
                     "PATH environment variable not set.");
    }
    {
        ScopedEnv pathVariable("PATH", ":::");
        ExecutableResult empty = manager()->findExecutable(command({"sh"}));
        EXPECT_EQ(empty.error.code(), 3);
        EXPECT_STREQ(empty.error.messageAsChar(), "PATH environment variable is empty.");
    }

    ExecutableResult missing = manager()->findExecutable(command({path("bin/missing")}));
    EXPECT_EQ(missing.error.code(), 3);
    EXPECT_EQ(std::string(missing.error.messageAsChar()),
              path("bin/missing") + ": program not found.");

    ExecutableResult none = manager()->findExecutable(ktIStringArray());
    EXPECT_EQ(none.error.code(), 2);
    EXPECT_STREQ(none.error.messageAsChar(), "no executable specified");

    ExitResult notRun = ProcessManager::instance()->run(ktIStringArray(), Filename());
    EXPECT_EQ(notRun.error.code(), 2);
}

TEST_F(ktOSProcessManagerTest, AProgramTheSystemCannotStartIsReported) {
    writeFile(path("junk"), "\x7f"
                            "ELF but not really");
    ASSERT_EQ(::chmod(path("junk").c_str(), 0755), 0);
    ExitResult result = ProcessManager::instance()->run(command({path("junk")}), Filename());
    EXPECT_EQ(result.error.code(), 1);
    EXPECT_EQ(std::string(result.error.messageAsChar()).rfind("CreateProcess() failed: ", 0), 0u)
        << result.error.messageAsChar();
}

TEST_F(ktOSProcessManagerTest, AnotherManagerCanOnlyBeInstalledFirst) {
    (void)ProcessManager::instance();
    EXPECT_FALSE(ProcessManager::setInstance(nullptr));
}
