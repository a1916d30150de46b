#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringFormat.h"

#include <cstring>

namespace ktThread {

/// The C library's text for an error number (thread-safe, unlike strerror).
inline const char* cErrorText(int code, char* buffer, std::size_t size) {
    // The GNU form returns either the buffer or a static text.
    return strerror_r(code, buffer, size);
}

/// The system's text for an error number, as the status values of the
/// thread operations carry it. The same text as the OS layer's system error
/// texts give, which this layer cannot link: the system's message, or "An
/// unknown WIN32 error occurred: <number>" for a number it does not know.
inline ktString::IString systemErrorText(int code) {
    if (strerrordesc_np(code) != nullptr) {
        char buffer[256];
        return ktString::IString(cErrorText(code, buffer, sizeof buffer), ktString::Locale);
    }
    char fallback[64];
    (void)narrowFormat(fallback, sizeof fallback, "An unknown WIN32 error occurred: %d", code);
    return ktString::IString(fallback, ktString::Locale);
}

} // namespace ktThread
