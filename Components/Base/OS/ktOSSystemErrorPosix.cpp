#include "Components/Base/OS/ktOSSystemError.h"

#include "Components/Base/OS/ktOSPosixPrivate.h"
#include "Components/Base/Utility/ktStringFormat.h"

#include <cerrno>
#include <cstring>

namespace ktOS {

ktString::IString systemErrorText(int code) {
    // strerrordesc_np tells a number the system knows from one it does not
    // (strerror_r would answer "Unknown error N" for the latter); strerror_r
    // then gives the text in the user's language.
    if (strerrordesc_np(code) != nullptr) {
        char buffer[256];
        const char* text = strerror_r(code, buffer, sizeof buffer);
        return posix::fromNative(text);
    }
    char fallback[64];
    (void)narrowFormat(fallback, sizeof fallback, "An unknown WIN32 error occurred: %d", code);
    return ktString::IString(fallback, ktString::Locale);
}

ktString::IString lastErrorText() {
    return systemErrorText(errno);
}

} // namespace ktOS
