#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/// Helpers of the values tests: scratch folders, plain file access that does
/// not go through the code under test, and a full-disk stand-in.
namespace valuestest {

/// A fresh folder under the test temporary directory, removed with all it
/// holds when the object goes.
struct TempFolder {
    explicit TempFolder(const char* tag) {
        static std::atomic<int> counter{0};
        path = testing::TempDir() + "values_" + tag + "_" + std::to_string(::getpid()) + "_" +
               std::to_string(++counter);
        ::mkdir(path.c_str(), 0700);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

/// Number of entries in a folder (without . and ..).
inline int countEntries(const std::string& folder) {
    int n = 0;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        ::closedir(d);
    }
    return n;
}

/// A fresh folder under the test temporary folder, named after the test.
inline std::filesystem::path freshFolder(const char* prefix) {
    auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) /
        (std::string(prefix) + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// Text of the framework in UTF-8, and back.
inline std::string u8(const ktString::IString& s) {
    return s.asUTF8();
}
inline ktString::IString fromU8(const std::string& s) {
    return ktString::IString(s.c_str(), ktString::UTF8);
}

/// A UTF-8 file-system path as the framework's text.
inline ktString::IString path16(const std::filesystem::path& p) {
    return ktString::IString(p.c_str(), ktString::UTF8);
}

/// A registry of the test's own, destroyed with it.
struct Registry {
    ktPersistentDataMap map;
    ~Registry() { persistentDataMapDestroy(map); }
};

/// A full disk stand-in: while it lives, no file of this process may grow
/// beyond `bytes`, so writes past that fail as they would on a full file
/// system (the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace valuestest
