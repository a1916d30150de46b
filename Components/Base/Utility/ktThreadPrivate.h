#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstring>

namespace ktThread {

/// The C library's text for an error number (thread-safe, unlike strerror).
inline const char* cErrorText(int code, char* buffer, std::size_t size) {
    // The GNU form returns either the buffer or a static text.
    return strerror_r(code, buffer, size);
}

/// The system's text for an error number, in the form the status values of
/// the thread operations carry it.
inline ktString::IString systemErrorText(int code) {
    char buffer[256];
    return ktString::IString(cErrorText(code, buffer, sizeof buffer), ktString::Locale);
}

} // namespace ktThread
