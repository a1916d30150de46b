// libFuzzer harness: the list of top-level windows that another instance of
// the program sends (platform window core, FindWindowW across instances).
#include "Components/Platform/Window/InstanceWindowsPrivate.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (const PlatRemote::RemoteWindow& w : PlatRemote::parseWindowList(reply)) {
        if (w.handle == 0 || w.popup == 0)
            __builtin_trap();
    }
    return 0;
}
