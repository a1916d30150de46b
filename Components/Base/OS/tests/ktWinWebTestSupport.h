#pragma once

// Helpers of the web and help tests: a launcher that records what it would
// have shown (so no browser is ever started), short time-outs, and a scratch
// program folder with a help tree.

#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Web/platRealPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ktWebTest {

using ktOSTest::text;
using ktOSTest::utf8;

/// Records every target instead of starting a program; installed for its
/// lifetime.
class RecordingLauncher : public ktWinWeb::Launcher {
public:
    RecordingLauncher() : previous_(ktWinWeb::setLauncher(this)) {}
    ~RecordingLauncher() override { ktWinWeb::setLauncher(previous_); }

    ktUtil::Error launch(const ktString::IString& target) override {
        targets.push_back(utf8(target));
        return failWith.empty() ? ktUtil::Error() : ktUtil::Error(3, "%s", failWith.c_str());
    }

    std::vector<std::string> targets;
    std::string failWith;

private:
    ktWinWeb::Launcher* previous_;
};

/// Sets the process-wide time-outs for its lifetime.
class ScopedLimits {
public:
    explicit ScopedLimits(const ktWinWeb::Limits& limits) : previous_(ktWinWeb::limits()) {
        ktWinWeb::setLimits(limits);
    }
    ~ScopedLimits() { ktWinWeb::setLimits(previous_); }

private:
    ktWinWeb::Limits previous_;
};

/// A fresh folder under the test temporary folder, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(testing::TempDir() + name + "_" + std::to_string(::getpid())) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }

    /// Writes a file at the relative path, creating its folders.
    std::string write(const std::string& relative, const std::string& content = "x") const {
        const std::filesystem::path full = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

    std::string mkdir(const std::string& relative) const {
        const std::filesystem::path full = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(full);
        return full.string();
    }

private:
    std::string path_;
};

} // namespace ktWebTest
