/*
 * Tests the named lock that startup code holds through a file in the runtime folder. The fixture
 * points XDG_RUNTIME_DIR at a folder of its own and replaces the lock's clock with one that moves
 * only when the lock pauses, so waiting takes no real time and can be counted. The tests cover the
 * file name, a second holder that waits in vain, the ways a lock is given up, and the fallback
 * when the runtime folder cannot be used.
 */
#include "Application/Shell/TpStartupLock.h"

#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

// A clock that moves only when the lock pauses.
uint64_t gNow = 0;
int gPauses = 0;

class TpStartupLockTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::TempDir() + "tplock-runtime";
        std::filesystem::create_directories(folder_);
        ::chmod(folder_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        gNow = 0;
        gPauses = 0;
        TpStartupLock::Clock clock;
        clock.nowMs = [] { return gNow; };
        // Adds the pause to the clock instead of sleeping. Without that step a waiting acquire()
        // would never see its time run out.
        clock.pause = [](uint32_t ms) {
            gNow += ms;
            ++gPauses;
        };
        TpStartupLock::setClockForTesting(clock);
    }
    void TearDown() override { TpStartupLock::setClockForTesting({}); }

    ScopedEnv keep_{"XDG_RUNTIME_DIR"};
    std::string folder_;
};

} // namespace

TEST_F(TpStartupLockTest, FileIsNamedAfterTheLockInTheRuntimeFolder) {
    EXPECT_EQ(std::string(TpStartupLock::lockFilePath(IString(TpStartupLock::kName)).asUTF8()),
              folder_ + "/Local_com.tamro.TamroQuillmereAtlas.startup.lock");
    // Slashes and spaces become underscores while dots stay, so "../a b/c" turns into ".._a_b_c"
    // and cannot lead out of the folder.
    EXPECT_EQ(std::string(TpStartupLock::lockFilePath(IString(u"../a b/c")).asUTF8()),
              folder_ + "/.._a_b_c.lock");
}

TEST_F(TpStartupLockTest, SecondHolderWaitsItsTimeOutThenGoesOnWithout) {
    const IString name(u"tplock-test");
    TpStartupLock first(name);
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(first.acquire(4000));
    EXPECT_TRUE(first.isHeld());
    EXPECT_EQ(gPauses, 0);

    TpStartupLock second(name);
    ASSERT_TRUE(second.isOpen());
    // Opening works while another object holds the lock; only acquire() fails. The two objects
    // exclude each other even within one process.
    EXPECT_FALSE(second.acquire(4000));
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(gNow, 4000u);
    EXPECT_EQ(gPauses, 400); // tries every 10 ms

    // Released by the first: the second gets it at once.
    first.release();
    gPauses = 0;
    EXPECT_TRUE(second.acquire(4000));
    EXPECT_EQ(gPauses, 0);

    // Closing drops the lock too.
    second.close();
    EXPECT_FALSE(second.isOpen());
    TpStartupLock third(name);
    // A time of 0 allows no waiting, so this succeeds only if close() really gave up the lock.
    EXPECT_TRUE(third.acquire(0));
}

TEST_F(TpStartupLockTest, EndingTheHolderReleasesTheLock) {
    const IString name(u"tplock-scope");
    {
        // No release() is called: the end of the block destroys the holder, and that alone must
        // free the lock.
        TpStartupLock held(name);
        ASSERT_TRUE(held.acquire(100));
    }
    TpStartupLock next(name);
    EXPECT_TRUE(next.acquire(0));
}

TEST_F(TpStartupLockTest, UnusableRuntimeFolderFallsBackToThePrivateFolder) {
    // Mode 0777 lets other users write to the folder, which rules it out for the lock file. The
    // chmod is needed because the umask may take bits away when the folder is created.
    const std::string open = testing::TempDir() + "tplock-open";
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0777);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    const std::string path = TpStartupLock::lockFilePath(IString(u"x")).asUTF8();
    EXPECT_EQ(path.find(open), std::string::npos);
    EXPECT_NE(path.find("/quillmere-"), std::string::npos);
    ::unsetenv("XDG_RUNTIME_DIR");
    TpStartupLock lock(IString(u"tplock-fallback"));
    EXPECT_TRUE(lock.acquire(0));
}
