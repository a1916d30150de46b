#pragma once

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/// Helpers shared by the tests of the platform layer and of its users.
namespace PlatformTestSupport {

/// Makes a locale such as "de_DE.UTF-8" available to the C library. When the
/// system has not generated it, it is compiled with localedef from the
/// system's locale sources into a folder under the test's temporary folder,
/// and LOCPATH points there. False when neither works; the caller skips.
inline bool ensureLocale(const std::string& name) {
    auto available = [&name] {
        locale_t l = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (l)
            freelocale(l);
        return l != nullptr;
    };
    if (available())
        return true;
    // The C library remembers a failed look-up in a folder, so the folder is
    // only searched once the locale has been compiled into it.
    std::string dir = testing::TempDir() + "/plat-locales";
    std::string compiled = dir + "/" + name;
    struct stat st;
    if (::stat((compiled + "/LC_NUMERIC").c_str(), &st) != 0) {
        ::mkdir(dir.c_str(), 0700);
        std::string source = name.substr(0, name.find('.'));
        std::string command =
            "localedef -i '" + source + "' -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 ||
            ::stat((compiled + "/LC_NUMERIC").c_str(), &st) != 0)
            return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    return available();
}

/// Runs each test on the virtual clock (starting at 1000 ms) with an empty
/// message queue; afterwards the queue is emptied again, the timer limit is
/// back at 10000 and the real clock is in use.
class VirtualClockTest : public testing::Test {
protected:
    void SetUp() override {
        platUseVirtualClock(true, 1000);
        drain();
    }
    void TearDown() override {
        drain();
        platSetTimerLimit(10000);
        platUseVirtualClock(false);
    }
    /// Removes every message of the thread's queue.
    static void drain() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

/// Sets an environment variable for the life of the object (null unsets
/// it); the value it had before comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    /// Only keeps the variable: the scope may set or unset it at will.
    explicit ScopedEnv(const char* name) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

/// Writes the default value of a key as text (with its terminator), creating
/// the key; a failure of either call fails the test.
inline void setRegistryDefault(HKEY root, const char16_t* path, const char16_t* text,
                               DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string s(text);
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(s.c_str()),
                             static_cast<DWORD>((s.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

/// A value (null: the default one) of a key under HKEY_CLASSES_ROOT, read as
/// the program reads file associations: "<no key>" when the key cannot be
/// opened, "<none>" when the value cannot be read into 199 units.
inline std::u16string classesValue(const char16_t* subKey, const char16_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return u"<no key>";
    char16_t buffer[200] = {};
    DWORD size = sizeof buffer - 2;
    LSTATUS rc =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::u16string(buffer) : std::u16string(u"<none>");
}

/// A visible popup window of the default procedure (its class registered
/// under that name on first use) at (x, y).
inline HWND createPlainWindow(const char16_t* className, int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

/// A memory context over a small 32-bit section, top-down or bottom-up.
class SectionCanvas {
public:
    SectionCanvas(int width, int height, bool bottomUp)
        : width_(width), height_(height), bottomUp_(bottomUp) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = bottomUp ? height : -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~SectionCanvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// The pixel at (x, y) counted from the top, as the memory holds it.
    uint32_t& at(int x, int y) {
        int row = bottomUp_ ? height_ - 1 - y : y;
        return static_cast<uint32_t*>(bits_)[row * width_ + x];
    }
    void fill(uint32_t pixel) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                at(x, y) = pixel;
    }
    /// '#' where the pixel equals `ink`, '.' elsewhere, one row per line.
    std::string map(uint32_t ink) {
        std::string s;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x)
                s += at(x, y) == ink ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    SectionCanvas(const SectionCanvas&) = delete;
    SectionCanvas& operator=(const SectionCanvas&) = delete;

private:
    int width_, height_;
    bool bottomUp_;
    void* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

/// Fonts from a fontconfig file of the test's own: the packaged Liberation
/// and DejaVu fonts, with Liberation Mono reduced to its bold face (a family
/// whose only face is bold).
class PackagedFontsTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "/plat-fonts-" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "'").c_str()), 0);
        std::string conf = dir_ + "/fonts.conf";
        FILE* f = std::fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                     "<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                     "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                     "<selectfont><rejectfont>\n"
                     "<glob>*/LiberationMono-Regular.ttf</glob>\n"
                     "<glob>*/LiberationMono-Italic.ttf</glob>\n"
                     "<glob>*/LiberationMono-BoldItalic.ttf</glob>\n"
                     "</rejectfont></selectfont>\n"
                     "<cachedir>%s/cache</cachedir>\n</fontconfig>\n",
                     dir_.c_str());
        std::fclose(f);
        ASSERT_TRUE(platUseFontConfigFile(conf.c_str()));
    }
    void TearDown() override {
        platUseFontConfigFile(nullptr);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_;
};

} // namespace PlatformTestSupport
