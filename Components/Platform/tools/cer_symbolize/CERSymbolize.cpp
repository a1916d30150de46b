// CERSymbolize: the helper that the crash path starts to name the frames of
// a crashed process. Reads the frames and module map records (dump format)
// from standard input and writes one described line per frame to standard
// output. Exit status 0 on success, 2 for input that is not a frame list.
#include "Components/Platform/Crash/CrashDump.h"
#include "Components/Platform/Crash/CrashSymbolizer.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

// The helper inherits the crashed program's environment, LOCPATH included;
// the C library's locale loader then keeps the search path it built from it
// for the life of the process. In a leak-checked build that block, the
// library's and not ours, must not turn a described stack into a failure.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\n";
}

int main() {
    std::ios::sync_with_stdio(false);
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    PlatCrashDump dump;
    std::string error;
    if (!platCrashReadDump(input.data(), input.size(), dump, &error)) {
        std::fprintf(stderr, "CERSymbolize: %s\n", error.c_str());
        return 2;
    }
    for (const std::string& line : platCrashSymbolize(dump.frames, dump.moduleMap))
        std::cout << line << '\n';
    std::cout.flush();
    return std::cout ? 0 : 1;
}
