#include "Components/Base/OS/ktOSVersion.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// "major.minor" of the environment variable, each part 0..99; anything
// else leaves the default.
bool parseVersion(const char* text, unsigned* major, unsigned* minor) {
    if (!text)
        return false;
    char* end = nullptr;
    const unsigned long a = std::strtoul(text, &end, 10);
    if (end == text || *end != '.' || a > 99)
        return false;
    const char* rest = end + 1;
    const unsigned long b = std::strtoul(rest, &end, 10);
    if (end == rest || *end != '\0' || b > 99)
        return false;
    *major = static_cast<unsigned>(a);
    *minor = static_cast<unsigned>(b);
    return true;
}

// The version the program answers as: Windows 10 unless configured, by
// the tests or by PLAT_WINDOWS_VERSION (a pen that works only through the
// tablet library wants a system before Windows 8).
struct Version {
    unsigned major = 10;
    unsigned minor = 0;
    Version() { (void)parseVersion(std::getenv("PLAT_WINDOWS_VERSION"), &major, &minor); }
};
Version& version() {
    static Version v;
    return v;
}

// One cached answer: a "not yet computed" flag that starts true and the
// answer, which starts false.
struct CachedAnswer {
    bool pending = true;
    bool answer = false;

    template <class Compute> bool get(Compute compute) {
        if (pending) {
            answer = compute();
            pending = false;
        }
        return answer;
    }
};

CachedAnswer xp, vista, seven, eight, eightOne, tablet;

// No pen digitiser is detected yet: only a test says there is one.
bool gPenDigitizer = false;

bool penDigitizerPresent() {
    return gPenDigitizer;
}

} // namespace

void setWindowsVersion(unsigned major, unsigned minor) {
    version().major = major;
    version().minor = minor;
    for (CachedAnswer* a : {&xp, &vista, &seven, &eight, &eightOne, &tablet})
        *a = CachedAnswer();
}

void setPenDigitizerPresent(bool present) {
    gPenDigitizer = present;
    tablet = CachedAnswer();
}

bool isWindowsVersionAtLeast(unsigned major, unsigned minor) {
    const Version& v = version();
    return v.major > major || (v.major == major && v.minor >= minor);
}

bool isWindowsXPOrLater() {
    return xp.get([] { return isWindowsVersionAtLeast(5, 1); });
}

bool isWindowsVistaOrLater() {
    return vista.get([] { return isWindowsVersionAtLeast(6, 0); });
}

bool isWindows7OrLater() {
    return seven.get([] { return isWindowsVersionAtLeast(6, 1); });
}

bool isWindows8OrLater() {
    return eight.get([] { return isWindowsVersionAtLeast(6, 2); });
}

bool isWindows81OrLater() {
    return eightOne.get([] { return isWindowsVersionAtLeast(6, 3); });
}

bool isTabletPC() {
    return tablet.get([] { return isWindowsXPOrLater() && penDigitizerPresent(); });
}
