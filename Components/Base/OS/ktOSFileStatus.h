#pragma once

#include "Components/Base/Utility/ktUtilError.h"

#include <cstdint>

namespace ktOS {

/// Status codes of every file operation; 0 is success. `makeError` gives each
/// its text.
enum FileStatus : int32_t {
    FileOK = 0,
    FileNotImplemented = 1,        ///< "Not Implemented"
    FileExists = 2,                ///< "File Exists"
    FileEndOfFile = 3,             ///< "End Of File"
    FileIOError = 4,               ///< "An I/O problem has occurred"
    FileNoWritePermission = 5,     ///< "No write permission"
    FileNoReadPermission = 6,      ///< "No read permission"
    FileNoOverwrite = 7,           ///< "No Overwrite permission"
    FileNotOpen = 8,               ///< "File is not open"
    FileIsOpen = 9,                ///< "File is open"
    FileNotADirectory = 10,        ///< "Resource is not a directory"
    FileNotAFile = 11,             ///< "Resource is not a file"
    FilePathTooLong = 12,          ///< "The path is too long"
    FileDirectoryNotEmpty = 13,    ///< "The directory is not empty"
    FileSyscallError = 14,         ///< "ErrSyscall"
    FileInvalidURL = 15,           ///< "The URL is invalid"
    FilePermissionDenied = 16,     ///< "Permission Denied"
    FileAuthenticationFailed = 17, ///< "Authentication Failed"
    FileDoesNotExist = 18,         ///< "File does not exist"
    FileParentOfRoot = 19,         ///< "Cannot become the parent of a root directory"
};

/// The status with its text as message; code 0 gives success without a
/// message, and a code outside 1 to 19 a bare code.
ktUtil::Error makeError(int32_t code);

/// Bits of the open mode of `File::open` and `File::openTemporary`. Read
/// gives "r", write "w" (after the "r" when both are set), append "a+"
/// (replacing both); text adds "t", otherwise "b" is added. Bits 2 and 32
/// change nothing.
enum OpenMode : int {
    OpenText = 1,
    OpenRead = 4,
    OpenWrite = 8,
    OpenAppend = 16,
};

/// Bits of `File::remove`: a plain removal of the path itself, and the
/// removal of a directory's entries inside a recursive removal.
enum RemoveFlags : int {
    RemovePlain = 0x40,
    RemoveRecursive = 0x80,
};

/// Code -1 texts of operations that a transport does not provide.
inline constexpr const char* kNotImplementedText = "This function is not implemented.";
inline constexpr const char* kNotSupportedText = "This function still not supported.";

} // namespace ktOS
