#pragma once

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <gnu/libc-version.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/// Helpers shared by the tests of the platform layer and of its users.
namespace PlatformTestSupport {

/// Makes a locale such as "de_DE.UTF-8" available to the C library. When the
/// system has not generated it, it is compiled with localedef from the
/// system's locale sources, and LOCPATH points where it went. False when
/// neither works; the caller skips.
///
/// The compiled locale is kept in one folder per user and C library
/// version, shared by every test process: compiling it takes about two
/// seconds of processor time, which each test process that wanted it used
/// to spend again. A process compiles into a folder of its own and renames
/// that into place, so others never see a half-written locale; when two
/// compile at once, one rename wins and the other copy goes. A shared
/// folder that is not this user's own, or is writable by others, is not
/// used, and a cached locale that does not load is set aside for the next
/// process to compile again; either way this process compiles one into its
/// own temporary folder, as it did before the cache.
inline bool ensureLocale(const std::string& name) {
    auto available = [&name] {
        locale_t l = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (l)
            freelocale(l);
        return l != nullptr;
    };
    if (available())
        return true;
    auto run = [](const std::string& command) { return std::system(command.c_str()) == 0; };
    // The locale compiled into dir, unless it is there already.
    auto compiledIn = [&name, &run](const std::string& dir) {
        const std::string compiled = dir + "/" + name;
        struct stat st;
        if (::stat((compiled + "/LC_NUMERIC").c_str(), &st) == 0)
            return true;
        const std::string own = dir + "/.making-" + std::to_string(::getpid()) + "-" + name;
        const std::string source = name.substr(0, name.find('.'));
        const bool made = run("rm -rf '" + own + "' && localedef -i '" + source + "' -f UTF-8 '" +
                              own + "' >/dev/null 2>&1") &&
                          ::stat((own + "/LC_NUMERIC").c_str(), &st) == 0;
        // A copy left behind would only be clutter: the next process makes its own.
        if (!made || ::rename(own.c_str(), compiled.c_str()) != 0)
            (void)run("rm -rf '" + own + "'");
        return ::stat((compiled + "/LC_NUMERIC").c_str(), &st) == 0;
    };
    // The C library remembers a failed look-up in a folder, so a folder is
    // only searched once the locale has been compiled into it.
    const std::string shared =
        "/tmp/kt-locales-" + std::to_string(::getuid()) + "-" + gnu_get_libc_version();
    ::mkdir(shared.c_str(), 0700);
    struct stat st;
    const bool ours = ::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                      st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
    if (ours && compiledIn(shared)) {
        setenv("LOCPATH", shared.c_str(), 1);
        if (available())
            return true;
        const std::string bad = shared + "/.bad-" + std::to_string(::getpid()) + "-" + name;
        if (::rename((shared + "/" + name).c_str(), bad.c_str()) == 0)
            (void)run("rm -rf '" + bad + "'");
    }
    const std::string own = testing::TempDir() + "/plat-locales";
    ::mkdir(own.c_str(), 0700);
    if (!compiledIn(own))
        return false;
    setenv("LOCPATH", own.c_str(), 1);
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

/// Points the layer's fonts at the Liberation and DejaVu folders with
/// Liberation Mono reduced to its bold face, for the life of the object
/// (its cache in a scratch folder of its own); the system's configuration
/// comes back afterwards.
class BoldOnlyMonoFonts {
public:
    BoldOnlyMonoFonts() {
        dir_ = testing::TempDir() + "/plat-fonts-" + std::to_string(getpid());
        ::mkdir(dir_.c_str(), 0700);
        std::string conf = dir_ + "/fonts.conf";
        FILE* f = std::fopen(conf.c_str(), "w");
        if (!f)
            return;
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
        ok_ = platUseFontConfigFile(conf.c_str());
    }
    ~BoldOnlyMonoFonts() {
        platUseFontConfigFile(nullptr);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    BoldOnlyMonoFonts(const BoldOnlyMonoFonts&) = delete;
    BoldOnlyMonoFonts& operator=(const BoldOnlyMonoFonts&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

} // namespace PlatformTestSupport
