#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstddef>
#include <cstdint>

namespace ktOS {

/// One of the program's own exchange files with a helper process (a bridge
/// request, reply or raw pixel file), opened only once it is known to be
/// one: an existing regular file directly in the private temporary folder
/// (`tempDirectory`), under a name that starts with "KLV", that is not a
/// symbolic link, belongs to this user and has exactly one hard link. The
/// checks hold for the opened descriptor itself (opened without following a
/// link and without blocking), so the file cannot be swapped between the
/// check and its use; a file opened for writing is emptied only when it is
/// rewritten.
/// A refused path is never read, written or removed.
///
/// Ownership: the object owns the descriptor and closes it when it goes.
/// Threads: one object per thread.
class PrivateFile {
public:
    enum class Mode { Read, Write };
    enum class Check {
        Accepted,
        NoFolder,    ///< the private temporary folder cannot be had
        BadPath,     ///< empty, or a text that names no file
        Missing,     ///< no such file (or it cannot be opened)
        NotInFolder, ///< not directly in the private temporary folder
        NotOurName,  ///< its name does not start with "KLV"
        NotPlain,    ///< a link, a folder, a FIFO, a device...
        NotOurs,     ///< another user's file, or one with other hard links
    };

    PrivateFile() = default;
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    /// Checks and opens the file (`Write`: for writing, its bytes kept until
    /// `rewrite`). Any file this object held is closed first.
    Check open(const ktString::IString& path, Mode mode);
    bool isOpen() const { return fd_ >= 0; }
    /// The file's size when it was opened.
    int64_t sizeWhenOpened() const { return size_; }

    /// Exactly `size` bytes; false when fewer can be read or written.
    bool read(void* buffer, std::size_t size);
    bool write(const void* buffer, std::size_t size);
    /// Empties a file opened for writing and writes the bytes from its start.
    bool rewrite(const void* buffer, std::size_t size);
    /// Closes the file; false when the close reported an error (a write that
    /// did not reach the file).
    bool close();
    /// Closes the file and deletes it (only a file that passed the checks).
    void remove();

    /// A readable reason ("not in the private temporary folder", ...).
    static const char* checkText(Check check);

private:
    int fd_ = -1;
    int64_t size_ = 0;
    ktString::CString resolvedPath_;
};

} // namespace ktOS
