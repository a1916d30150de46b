#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cerrno>
#include <cstddef>

/// Helpers shared by the files of this directory that call the operating
/// system. Native paths and texts are UTF-8 bytes.
namespace ktOS::posix {

/// The native (UTF-8) form of a path; valid while the string is unchanged.
inline const char* native(const ktString::IString& path) {
    return path.asUTF8();
}

/// A native (UTF-8) text as the program's text.
inline ktString::IString fromNative(const char* text) {
    return ktString::IString(text, ktString::UTF8);
}

/// Keeps errno across calls that may change it (clean-up on error paths).
class ErrnoSaver {
public:
    ErrnoSaver() : saved_(errno) {}
    ~ErrnoSaver() { errno = saved_; }
    ErrnoSaver(const ErrnoSaver&) = delete;
    ErrnoSaver& operator=(const ErrnoSaver&) = delete;

private:
    int saved_;
};

/// The calling process's file-creation mask, read without changing it (0022
/// when it cannot be read).
unsigned currentUmask();

/// Creates a new file with a unique name in a directory, atomically
/// (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600). The name is `stem` followed by
/// 1 to 4 upper-case hexadecimal digits and `suffix`. Returns the open
/// descriptor and sets `path`, or -1 with errno set.
int createUniqueFile(const ktString::IString& directory, const ktString::IString& stem,
                     const ktString::IString& suffix, ktString::IString& path);

/// Writes the whole buffer, going on after interruptions; false with errno
/// set on failure.
bool writeAll(int fd, const char* data, std::size_t size);

/// A random number from the C library's generator in [0, bound).
unsigned randomBelow(unsigned bound);

} // namespace ktOS::posix
