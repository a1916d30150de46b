#include "Components/Base/OS/ktOSVersion.h"

#include <initializer_list>

namespace {

// The version the program answers as: Windows 10 unless configured.
unsigned gMajor = 10;
unsigned gMinor = 0;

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

bool penDigitizerPresent() {
    return false;
}

} // namespace

void setWindowsVersion(unsigned major, unsigned minor) {
    gMajor = major;
    gMinor = minor;
    for (CachedAnswer* a : {&xp, &vista, &seven, &eight, &eightOne, &tablet})
        *a = CachedAnswer();
}

bool isWindowsVersionAtLeast(unsigned major, unsigned minor) {
    return gMajor > major || (gMajor == major && gMinor >= minor);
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
