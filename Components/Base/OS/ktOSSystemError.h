#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// The system's message for an error number (an errno value), in the
/// system's words and language. For a number the system has no message for,
/// "An unknown WIN32 error occurred: %d" with the number.
/// Threads: any.
ktString::IString systemErrorText(int code);

/// `systemErrorText` of the calling thread's last error (errno).
ktString::IString lastErrorText();

} // namespace ktOS
