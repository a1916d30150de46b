/*
 * Finds the program file through the /proc/self/exe link.
 */
#include "Components/Base/OS/ktOSProcessInfo.h"

#include "Components/Base/OS/ktOSPosixPrivate.h"

#include <unistd.h>
#include <vector>

namespace ktOS {

ktString::IString programFilePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return ktString::IString();
        // readlink cuts long targets silently and adds no terminator. A completely filled buffer
        // may hold a cut path, so 4096 bytes are doubled to 8192 and tried again.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer[static_cast<std::size_t>(n)] = '\0';
            return posix::fromNative(buffer.data());
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace ktOS
