#pragma once

#include "Components/Base/Utility/ktString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/// Helpers of the OS tests: a fresh scratch folder per test and plain file
/// access that does not go through the code under test.
namespace ktOSTest {

inline ktString::IString text(const std::string& s) {
    return ktString::IString(s.c_str(), ktString::UTF8);
}

inline std::string utf8(const ktString::IString& s) {
    return s.asUTF8();
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

/// A fresh folder under the test temporary folder, removed with its tree
/// when the test ends.
class ScratchDir : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "ktos-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (dir.empty())
            return;
        // First open up every folder a test made read-only, then remove
        // children before their folders; links are not followed.
        ::nftw(
            dir.c_str(),
            [](const char* p, const struct stat*, int type, struct FTW*) {
                if (type == FTW_D || type == FTW_DNR)
                    ::chmod(p, 0700);
                return 0;
            },
            16, FTW_PHYS);
        ::nftw(
            dir.c_str(),
            [](const char* p, const struct stat*, int type, struct FTW*) {
                if (type == FTW_DP)
                    ::rmdir(p);
                else
                    ::unlink(p);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    ktString::IString wpath(const std::string& name) const { return text(path(name)); }

    std::string dir;
};

} // namespace ktOSTest
