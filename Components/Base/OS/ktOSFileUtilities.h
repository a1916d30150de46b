#pragma once

#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

/// Everyday file work by path: status queries, copying, moving, renaming and
/// deleting, temporary names, and whole-file helpers over `ktOS::File`.
/// 8-bit paths are in the system encoding (`kSystemEncoding`, UTF-8).
/// Threads: any; the functions work on their arguments and the file system.
namespace ktOS {

/// Seeds the C library's generator from the time and the process id; done
/// once by a static initialiser.
void seedRandom();

// Status queries ----------------------------------------------------------

/// The status of the path (without owner) through `ktOS::File`; code 1 when
/// no transport serves the path.
ktUtil::Error getFileInfo(const ktString::IString& path, FileInfo& info);
ktUtil::Error getFileInfo(const Filename& path, FileInfo& info);

/// True when the status query succeeds and reports that the path exists.
/// The 8-bit form taking a C text normalises it as a `Filename`; the one
/// taking a `CString` passes its text unchanged.
bool exists(const Filename& path);
bool exists(const char16_t* path);
bool exists(const char* path);
bool exists(const ktString::CString& path);

/// True when the status query succeeds and reports `writable`.
bool isWritable(const Filename& path);
bool isWritable(const char16_t* path);
bool isWritable(const char* path);
bool isWritable(const ktString::CString& path);

// Copy, move, rename, delete -----------------------------------------------

/// Deletes a file (not a directory). Code 1 with the system's error text.
ktUtil::Error deleteFile(const Filename& path);
ktUtil::Error deleteFile(const char16_t* path);
ktUtil::Error deleteFile(const char* path);
/// The same for a path given as text.
ktUtil::Error deleteFileAtPath(const ktString::IString& path);

/// Copies a file with its permissions and modification time. The copy is
/// written to a new file beside the target which then replaces it, so a
/// failed copy never leaves a damaged target. Without overwrite an existing
/// target is kept and the copy fails with code 3. Failures carry "Error
/// copying %S to %S: %S" with both paths and the system's text; code 2 when
/// the source does not exist, 3 when the target exists, 1 otherwise.
ktUtil::Error copyFile(const Filename& from, const Filename& to, bool overwrite);
ktUtil::Error copyFile(const char16_t* from, const char16_t* to, bool overwrite);
ktUtil::Error copyFile(const char* from, const char* to, bool overwrite);

/// `copyFile`, then (when it succeeded) `deleteFile` of the source, whose
/// result is ignored; the copy's result is the result.
ktUtil::Error moveFile(const Filename& from, const Filename& to, bool overwrite);
ktUtil::Error moveFile(const char16_t* from, const char16_t* to, bool overwrite);
ktUtil::Error moveFile(const char* from, const char* to, bool overwrite);

/// Between directories: `moveFile` with overwrite. Within one directory: a
/// rename that never replaces an existing target. Failures have code 6 and
/// a message by cause: "File or path specified by %S name not found." (the
/// target path), "A component of either path prefix deniessearch permission"
/// (also for an existing target), "source is a parent directory of target,
/// or an attempt is made to rename the .  or ..  directory." and "Unkown
/// system error.".
ktUtil::Error renameFile(const Filename& from, const Filename& to);
ktUtil::Error renameFile(const char16_t* from, const char16_t* to);
ktUtil::Error renameFile(const char* from, const char* to);

/// Copies through `ktOS::File` (`File::copyTo`); true on success.
bool copyPath(const ktString::IString& from, const ktString::IString& to);
bool copyPath(const char* from, const char* to);

/// Reads size bytes of the file into the buffer: -1 for a null buffer or a
/// negative size, 0 for size 0 (the file is not touched), else the count
/// read, or -1 when a step failed (a file shorter than size fails too).
int readFile(const ktString::IString& path, void* buffer, int size);
int readFile(const char* path, void* buffer, int size);

// Temporary names -----------------------------------------------------------

/// A new, empty file of mode 0600 in the private temporary folder
/// (`tempDirectory`), created atomically so that nobody else can have it; its
/// name is the first three characters of the prefix ("RUTMP" when null), up
/// to four hexadecimal digits, the process id and, when given, a dot and the
/// extension. The caller owns the file and deletes it. An empty `Filename`
/// when no file could be made.
Filename makeTempFilename(const ktString::IString& extension, const char16_t* prefix = nullptr);
/// Its text as a malloc'ed copy (UTF-16, or the system encoding), null when
/// empty; the caller frees it with free().
char16_t* makeTempFilenameW(const ktString::IString& extension, const char16_t* prefix = nullptr);
char* makeTempFilenameA(const ktString::IString& extension, const char16_t* prefix = nullptr);

/// The same in the given directory, with the default prefix "recover".
Filename makeRecoverFilename(const Filename& directory, const ktString::IString& extension,
                             const char16_t* prefix = nullptr);

/// Deletes the leftovers of earlier runs: regular files older than seven
/// days in the private temporary folder whose names have the shape of this
/// program's temporary names (prefix "RUT" or "KLV"). Files whose status
/// cannot be read are kept. Returns the number deleted.
int cleanTempFiles();

} // namespace ktOS
