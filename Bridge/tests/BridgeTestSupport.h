#pragma once

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/// Helpers of the bridge program's tests: a fresh private temporary folder
/// per test (TMPDIR), requests made as the client makes them, runs of the
/// real program with its exact status, and small pictures in every format.
namespace bridgetest {

using ktString::IString;

inline IString text(const std::string& utf8) {
    return IString(utf8.c_str(), ktString::UTF8);
}
inline std::string utf8(const IString& s) {
    return s.asUTF8();
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
inline bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

/// The names in a folder.
inline std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

/// Each test gets a scratch folder that is also its TMPDIR, so the private
/// temporary folder (and every "KLV" file) is its own.
class BridgeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "bridge-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        tmpdir = std::make_unique<PlatformTestSupport::ScopedEnv>("TMPDIR", dir.c_str());
        folder = utf8(ktOS::tempDirectory().string());
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    }
    void TearDown() override {
        gdiplusShutdown();
        tmpdir.reset();
        std::string command = "rm -rf '" + dir + "'";
        (void)!std::system(command.c_str());
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    /// A new "KLV" file of ours, as the client makes its temporary names.
    std::string klv() const {
        return utf8(ktOS::makeTempFilename(IString(u"tmp"), u"KLV").string());
    }

    /// A request with its reply path (a fresh KLV file) and the command.
    BridgeRecord request(const char16_t* command, const std::string& image) {
        BridgeRecord r;
        EXPECT_TRUE(r.setCommand(IString(command)));
        EXPECT_TRUE(r.setImagePath(text(image)));
        replyPath = klv();
        EXPECT_TRUE(r.setReplyPath(text(replyPath)));
        return r;
    }
    /// Writes the request into a fresh KLV file and answers its path.
    std::string requestFile(const BridgeRecord& r) {
        const std::string file = klv();
        EXPECT_TRUE(writeBridgeRecord(r, text(file)));
        return file;
    }

    /// Runs the real program with the arguments (its name first) and answers
    /// its exit status; with `fileSizeLimit` the program may write no file
    /// larger (SIGXFSZ ignored, so writes fail).
    int run(const std::vector<std::string>& args, long fileSizeLimit = -1) {
        std::vector<char*> argv;
        std::string program = KT_BRIDGE_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (fileSizeLimit >= 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
    int runRequest(const BridgeRecord& r, long fileSizeLimit = -1) {
        return run({"/file", requestFile(r)}, fileSizeLimit);
    }
    BridgeRecord reply() const {
        BridgeRecord out;
        EXPECT_TRUE(readBridgeRecord(text(replyPath), out));
        return out;
    }

    std::string dir;
    std::string folder;
    std::string replyPath;
    std::unique_ptr<PlatformTestSupport::ScopedEnv> tmpdir;
};

/// A picture in a format ("image/png", ...) written to the file; the pixels
/// are straight ARGB colours, top row first.
inline void writePicture(const std::string& file, const char16_t* mime, int width, int height,
                         const std::vector<Gdiplus::Color>& colors, float dpi = 0.0f) {
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, colors[size_t(y * width + x) % colors.size()]);
    if (dpi > 0)
        picture.SetResolution(dpi, dpi);
    CLSID encoder;
    ASSERT_GE(encoderClsidForMimeType(mime, encoder), 0);
    const std::u16string wide = IString(file.c_str(), ktString::UTF8).asWChar();
    ASSERT_EQ(picture.Save(reinterpret_cast<const WCHAR*>(wide.c_str()), &encoder), Gdiplus::Ok);
}

} // namespace bridgetest
