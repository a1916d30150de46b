#pragma once

#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFileStatus.h"
#include "Components/Base/OS/ktOSIOStream.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

namespace ktOS {

class FileTransport;

/// The file facade of every file operation: a small handle that owns the
/// transport serving its path (chosen by the process-wide `FileFactory`).
/// Every operation answers a `ktUtil::Error` with a file status code.
///
/// Ownership: the file owns its transport; destroying the file closes an
/// open stream.
/// Threads: one thread at a time.
class File : public IOStream {
public:
    /// The transport comes from `FileFactory::instance()`; the path is taken
    /// as given (not normalised).
    explicit File(const ktString::IString& path);
    /// Adopts the transport (null gives a file that fails every operation
    /// with code 1).
    explicit File(FileTransport* transport);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    ktUtil::Error read(void* buffer, std::size_t size, std::size_t* count) override;
    ktUtil::Error write(const void* buffer, std::size_t size, std::size_t* count) override;

    /// Code 9 when this file is open; otherwise forwarded.
    ktUtil::Error open(int mode);
    ktUtil::Error openTemporary(int mode);
    ktUtil::Error copyTo(File& target);
    ktUtil::Error renameTo(File& target);
    ktUtil::Error makeDirectory();
    ktUtil::Error makeTemporaryDirectory();
    ktUtil::Error makeDirectories();
    /// Code 8 when not open.
    ktUtil::Error close();
    /// Code 10 when the path is not a directory; otherwise the array is
    /// emptied and filled with the entries ("." and ".." included).
    ktUtil::Error list(ktIStringArray& out, bool fullPaths);
    /// Code 9 when open. A file, or any path with `RemovePlain`, is removed
    /// by itself; a directory without it is removed with its whole tree
    /// (entries first, failures of entries ignored; symbolic links are
    /// removed, not followed).
    ktUtil::Error remove(int flags);
    /// Clears the record, queries the status and, when asked and the query
    /// succeeded, the owner and group.
    ktUtil::Error stat(FileInfo& info, bool withOwner = false);

    bool isDirectory();
    bool isOpen();
    ktString::IString path();
    ktString::IString directoryPart();
    ktString::IString namePart();
    char16_t separator();
    ktString::IString typeName();
    FileTransport* transport() { return transport_; }

private:
    ktUtil::Error removeTree();

    FileTransport* transport_;
};

/// The absolute form of a path: a relative path is joined to the current
/// directory and normalised (symbolic links are not resolved). Code 14 with
/// the system's error text when the current directory cannot be read.
ktUtil::Error longPathName(const ktString::IString& path, ktString::IString& out);

} // namespace ktOS
