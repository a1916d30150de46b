#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktOS {

/// Result of a status query of a path. Every query clears the record first.
struct FileInfo {
    FileInfo() = default;

    /// All flags and numbers zero, both texts empty.
    void clear() { *this = FileInfo(); }

    /// The modification time, seconds since 1970-01-01 UTC.
    int64_t lastModified() const { return modificationTime; }

    /// The path names a file or a directory.
    bool exists = false;
    /// Access tests, made only when `exists`.
    bool readable = false;
    bool writable = false;
    bool isDirectory = false;
    /// A regular file.
    bool isFile = false;
    /// Bytes; 64-bit, so files of 2 GiB and more report their real size.
    int64_t size = 0;
    /// Seconds since 1970-01-01 UTC. The creation time is the file's birth
    /// time where the file system records one, else its last status change.
    int64_t creationTime = 0;
    int64_t modificationTime = 0;
    /// Empty unless the owner query ran, which sets both to "Unknown" first
    /// and then to the names it finds.
    ktString::CString owner;
    ktString::CString group;
};

} // namespace ktOS
