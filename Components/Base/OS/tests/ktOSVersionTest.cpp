/*
 * Checks which Windows version the program reports and what text it gives for a system error
 * number. The first test expects the answers of version 10.0, and the second sets other versions
 * and asks the same helpers again.
 */
#include "Components/Base/OS/ktOSVersion.h"

#include "Components/Base/OS/ktOSSystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(ktOSVersion, AnswersAsACurrentSystem) {
    EXPECT_TRUE(isWindowsVersionAtLeast(6, 0));
    EXPECT_TRUE(isWindowsVersionAtLeast(10, 0));
    // Together with the line above, this pins the version at exactly 10.0: one minor or one major
    // step higher is already too new.
    EXPECT_FALSE(isWindowsVersionAtLeast(10, 1));
    EXPECT_FALSE(isWindowsVersionAtLeast(11, 0));
    EXPECT_TRUE(isWindowsXPOrLater());
    EXPECT_TRUE(isWindowsVistaOrLater());
    EXPECT_TRUE(isWindows7OrLater());
    EXPECT_TRUE(isWindows8OrLater());
    EXPECT_TRUE(isWindows81OrLater());
    EXPECT_TRUE(isWindows81OrLater()); // cached
    EXPECT_FALSE(isTabletPC());
}

TEST(ktOSVersion, AConfiguredVersionChangesTheCachedAnswers) {
    struct Case {
        unsigned major, minor;
        bool vista, eight, eightOne;
    };
    // The order matters: 5.1 follows 6.3, so an answer cached as true must turn false again. The
    // last row sets 10.0, which the first test expects.
    const Case cases[] = {
        {6, 2, true, true, false},
        {6, 3, true, true, true},
        {5, 1, false, false, false},
        {10, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        setWindowsVersion(c.major, c.minor);
        EXPECT_EQ(isWindowsVistaOrLater(), c.vista);
        EXPECT_EQ(isWindows8OrLater(), c.eight);
        EXPECT_EQ(isWindows81OrLater(), c.eightOne);
    }
}

TEST(ktOSSystemError, GivesTheSystemsTextOrTheFallback) {
    EXPECT_EQ(std::string(ktOS::systemErrorText(ENOENT).asUTF8()), "No such file or directory");
    EXPECT_EQ(std::string(ktOS::systemErrorText(99999).asUTF8()),
              "An unknown WIN32 error occurred: 99999");
    EXPECT_EQ(std::string(ktOS::systemErrorText(-5).asUTF8()),
              "An unknown WIN32 error occurred: -5");
    // lastErrorText takes its number from errno, so nothing may run between these two lines.
    errno = EACCES;
    EXPECT_EQ(std::string(ktOS::lastErrorText().asUTF8()), "Permission denied");
}
