#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdio>

/// Writes a file by way of a new temporary file in the same folder that
/// replaces the target only once everything has been written, flushed and
/// closed without error. A failed or abandoned write leaves the target as
/// it was and removes the temporary file.
///
/// The temporary file "<target>.<pid>-<n>.tmp" takes the target's
/// permissions when the target exists, else the usual ones of a new file
/// (0666 less the umask). A write that a signal ended leaves its temporary
/// file behind; the next write into the same folder removes the
/// temporaries of processes that no longer run, whatever file they were
/// for. A temporary never carries the target's extension last, so no
/// listing of pictures or documents takes it for one.
///
/// Threads: an object is used by one thread; several objects may write to
/// the same folder at once.
class ktAtomicFile {
public:
    ktAtomicFile();
    /// Abandons the write unless it was committed.
    ~ktAtomicFile();
    ktAtomicFile(const ktAtomicFile&) = delete;
    ktAtomicFile& operator=(const ktAtomicFile&) = delete;

    /// Creates the temporary file beside path. With withStream, it is open
    /// for binary writing through stream(); without, the caller writes the
    /// file through temporaryPath() and closes its own handle before
    /// commit(). False when a write is already under way or the file cannot
    /// be created.
    bool begin(const ktString::IString& path, bool withStream);
    bool isOpen() const { return !tempPath_.isEmpty(); }

    /// The stream on the temporary file, or null.
    std::FILE* stream() const { return stream_; }
    /// The temporary file's path in UTF-8.
    const ktString::CString& temporaryPath() const { return tempPath_; }
    /// The target's path in UTF-8.
    const ktString::CString& targetPath() const { return targetPath_; }

    /// Flushes and closes the stream (when there is one), forces the data to
    /// disk and renames the temporary file over the target. False when any
    /// step fails; the target then stays as it was.
    bool commit();
    /// Closes and removes the temporary file; the target stays as it was.
    void abandon();

    /// A path "<target>.<pid>-<n>.tmp" beside the target that no file has
    /// yet, for a caller that writes its own temporary; the clean-up of
    /// stale temporaries knows the name. Empty for an empty target.
    static ktString::CString unusedTemporaryPath(const ktString::IString& target);
    /// The file a temporary "<target>.<pid>-<n>.tmp" stands for (its
    /// format is the target's); any other path as it is.
    static ktString::CString targetOfTemporary(const ktString::CString& path);
    /// Removes the temporaries "<name>.<pid>-<n>.tmp" in the folder of
    /// `pathInFolder` (a file of the folder, or the folder with a trailing
    /// "/") that processes which no longer run left behind. Answers how many
    /// were removed.
    static int removeStaleTemporaries(const ktString::IString& pathInFolder);

private:
    std::FILE* stream_ = nullptr;
    ktString::CString tempPath_;
    ktString::CString targetPath_;
};
