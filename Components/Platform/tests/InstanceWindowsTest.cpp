/*
 * Checks that one process can find, query, minimize, restore and raise a main window that belongs
 * to another process, and that a text reply listing such windows is parsed strictly. The fixture
 * test starts this same program again, with a filter and an environment variable that switch on
 * the helper test. Two pipes join them: the helper's output carries the word that its window is
 * up, and closing the helper's input tells it to destroy the window and exit. The parser test
 * needs neither process nor window.
 */
#include "Components/Platform/Window/InstanceWindowsPrivate.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace WindowTestSupport;

namespace {

// Runs in a second process of this test program: shows a main window and
// serves it until its standard input closes.
TEST(InstanceHelper, ServesAWindowUntilItsInputCloses) {
    // In an ordinary run of the whole program this test would otherwise sit in its loop until
    // standard input closes.
    if (!std::getenv("PLAT_INSTANCE_HELPER"))
        GTEST_SKIP() << "only as the other instance of InstanceWindows tests";
    registerClass(u"OtherInstanceMain");
    HWND w = CreateWindowExW(0, u"OtherInstanceMain", u"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // The parent scans for exactly this line. Output to a pipe is fully buffered, so without the
    // flush the text would stay here and the parent would time out.
    std::printf("ready\n");
    std::fflush(stdout);
    // Each turn handles messages first and then waits at most 5 ms for input, so requests from the
    // other process are served while the close is still noticed.
    for (;;) {
        pump();
        pollfd p{0, POLLIN, 0};
        // A closed pipe also makes poll return above 0; read then gives 0, which ends the loop.
        if (::poll(&p, 1, 5) > 0) {
            char c;
            if (::read(0, &c, 1) <= 0)
                break;
        }
    }
    DestroyWindow(w);
}

class InstanceWindows : public WindowTest {};

TEST_F(InstanceWindows, ASecondStartFindsRestoresAndRaisesTheFirst) {
    // Instances publish themselves in the user's runtime folder: a folder of
    // this test's own keeps the other processes of the machine (test shards,
    // other runs) out of the search, so only the helper below is found.
    // The folder stays short: socket paths hold at most 107 bytes.
    char pattern[] = "/tmp/qinst-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string runtime = pattern;
    // Set before the environment is copied below, so the helper inherits the same folder and both
    // sides meet there.
    PlatformTestSupport::ScopedEnv runtimeScope("XDG_RUNTIME_DIR", runtime.c_str());
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper must not keep in[1]: holding a write end of its own input, it would never see
    // that input end.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env{"PLAT_INSTANCE_HELPER=1", "PLAT_BACKEND=headless"};
    // The lengths 6 and 13 cover "GTEST_" and "PLAT_BACKEND=". Leaving these entries out keeps the
    // parent's test settings from the helper and avoids a second backend entry.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0 && std::strncmp(*e, "PLAT_BACKEND=", 13) != 0)
            env.emplace_back(*e);
    // These pointers lead into the strings of env, so env may not change until the spawn is done.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=InstanceHelper.*";
    char program[] = "/proc/self/exe";
    char* argv[] = {program, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()), 0);
    // The parent then closes its copies of the helper's ends. A helper that dies early thus shows
    // as end of output, not as a 20 second wait.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::string seen;
    // The word may arrive split over several reads and after the test framework's own lines, so
    // the text is collected and searched as a whole.
    while (seen.find("ready\n") == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 20000), 0) << "the other instance did not start";
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << seen;
        seen.append(buffer, static_cast<size_t>(n));
    }

    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
    // Class names match without regard to case.
    HWND other = FindWindowW(u"otherinstancemain", nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(FindWindowW(u"OtherInstanceMain", u"Other"), other);
    EXPECT_EQ(FindWindowW(u"OtherInstanceMain", u"Another"), nullptr);
    EXPECT_TRUE(IsWindow(other));
    EXPECT_FALSE(IsIconic(other));
    RECT r;
    ASSERT_TRUE(GetWindowRect(other, &r));
    EXPECT_EQ(r.left, 10);
    // ShowWindow returns whether the window was visible before the call. A minimized window still
    // counts as visible, so both calls give true.
    EXPECT_TRUE(ShowWindow(other, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(other));
    EXPECT_TRUE(ShowWindow(other, SW_RESTORE));
    EXPECT_FALSE(IsIconic(other));
    EXPECT_EQ(GetLastActivePopup(other), other);
    EXPECT_TRUE(SetForegroundWindow(other));
    // A window of this process is found first.
    HWND own = CreateWindowExW(0, u"RecordingWindow", u"Own", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindWindowW(u"RecordingWindow", u"Own"), own);

    ::close(in[1]);
    // Closing in[1] ended the helper's loop. Its window is certain to be gone once waitpid has
    // returned, so IsWindow is asked after that.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    ::close(out[0]);
    EXPECT_FALSE(IsWindow(other));
    // With an error code remove_all does not throw, so a failed clean-up leaves the test result
    // alone.
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}

TEST(InstanceWindowList, MalformedLinesOfAnotherInstanceAreSkipped) {
    // Fields are separated by tabs and the handle is hexadecimal. Only the first line survives:
    // the others have a handle that is no number, a coordinate beyond 32 bits, too few fields and
    // a zero handle, and the last one stands after END.
    std::string reply = "20000\t0\t10\t10\t210\t110\t20000\tMain\tTitle\n"
                        "zz\t0\t1\t2\t3\t4\t5\tA\tB\n"
                        "20004\t0\t99999999999\t0\t0\t0\t20004\tA\tB\n"
                        "20008\t0\t1\t2\n"
                        "0\t0\t1\t2\t3\t4\t1\tA\tB\n"
                        "END\n"
                        "2000c\t0\t1\t2\t3\t4\t2000c\tAfter\tEnd\n";
    std::vector<PlatRemote::RemoteWindow> list = PlatRemote::parseWindowList(reply);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].handle, 0x20000u);
    EXPECT_EQ(list[0].rect.right, 210);
    EXPECT_EQ(list[0].cls, "Main");
    EXPECT_EQ(list[0].title, "Title");
}

} // namespace
