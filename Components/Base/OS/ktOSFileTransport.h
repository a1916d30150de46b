#pragma once

#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSIOStream.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// The worker behind a `File`: one path of one kind of storage. Every
/// operation answers a `ktUtil::Error` whose code is a file status
/// (ktOSFileStatus.h); operations that a transport lacks answer code -1.
///
/// Ownership: owned by the `File` that holds it.
/// Threads: one thread at a time.
class FileTransport : public IOStream {
public:
    ~FileTransport() override = default;

    virtual ktUtil::Error open(int mode) = 0;
    /// Opens a new file with a unique name beside the path (or in the
    /// temporary folder) and takes that name as the path. Default: code -1.
    virtual ktUtil::Error openTemporary(int mode);
    virtual ktUtil::Error close() = 0;
    virtual ktUtil::Error makeDirectory() = 0;
    /// Creates a directory with a unique name below the path's directory and
    /// takes its name as the path. Default: code -1.
    virtual ktUtil::Error makeTemporaryDirectory();
    /// Creates the directory and every missing parent. Default: code -1.
    virtual ktUtil::Error makeDirectories();
    /// The directory's entries, "." and ".." included, as names or as full
    /// paths.
    virtual ktUtil::Error list(ktIStringArray& out, bool fullPaths) = 0;
    /// Copies this file, or this directory's contents, to the target.
    ///
    /// A file is read from the start into a new temporary file beside the
    /// target, which then replaces the target (`moveOver`); a failure at any
    /// step leaves the target as it was. Code 9 when either side is open,
    /// code 7 when both paths are the same text, code 4 when the target
    /// cannot be created.
    virtual ktUtil::Error copyTo(FileTransport* target);
    /// Moves this path to the target: `copyTo`, then `remove` of this path.
    /// Code 9 when open, code 7 for the same path text.
    virtual ktUtil::Error renameTo(FileTransport* target);
    virtual ktUtil::Error remove() = 0;
    /// Cached after the first successful query.
    virtual bool isDirectory() = 0;
    virtual bool isOpen() = 0;
    virtual ktString::IString path() = 0;
    /// The text up to and including the last separator (empty without one).
    virtual ktString::IString directoryPart() = 0;
    /// The text after the last separator (empty without one).
    virtual ktString::IString namePart() = 0;
    virtual char16_t separator() = 0;
    virtual ktString::IString typeName() = 0;
    virtual ktUtil::Error stat(FileInfo& info) = 0;
    /// Fills `owner` and `group`. Default: both "Unknown" and code -1.
    virtual ktUtil::Error queryOwner(FileInfo& info);
    /// True when the path itself is a symbolic link; recursive removal
    /// removes such a link instead of walking into what it points at.
    /// Default: false.
    virtual bool isSymbolicLink();
    /// Replaces the target's file by this closed file in one step (this path
    /// then no longer exists). Used by `copyTo` to commit a finished copy.
    /// Default: code -1.
    virtual ktUtil::Error moveOver(FileTransport* target);

protected:
    /// Copies the entries of this directory into the target directory (both
    /// must be directories, else code 10), removing each source entry after
    /// its copy when asked. Every entry is tried; the first failure is the
    /// result.
    ktUtil::Error copyContentsTo(FileTransport* target, bool removeSource);
};

} // namespace ktOS
