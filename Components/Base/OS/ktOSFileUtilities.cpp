/*
 * Answers questions about paths and starts copies, moves, renames and deletions for callers that
 * hold a path in one of several text types. The overloads turn the text into a Filename or an
 * IString and pass it on, so the work sits in a few functions at the end of each chain. Status
 * queries end in getFileInfo, which asks a File from the FileFactory, while copying, renaming and
 * deleting by Filename end in system calls. Going through Filename normalises the path first; the
 * status queries that take an IString use the text as given.
 */
#include "Components/Base/OS/ktOSFileUtilities.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileFactory.h"
#include "Components/Base/OS/ktOSFileUtilitiesPrivate.h"

#include <memory>

using ktString::CString;
using ktString::IString;
using ktUtil::Error;

namespace ktOS {

Error getFileInfo(const IString& path, FileInfo& info) {
    std::unique_ptr<File> file(FileFactory::instance()->createFile(path));
    if (!file) {
        // The caller's object may still hold an earlier answer, so it is emptied before the error
        // goes back.
        info.clear();
        return makeError(FileNotImplemented);
    }
    return file->stat(info, false);
}

Error getFileInfo(const Filename& path, FileInfo& info) {
    return getFileInfo(path.string(), info);
}

bool pathExists(const IString& path) {
    FileInfo info;
    // The error is tested first, so a failed query counts as "does not exist" whatever info holds.
    return !getFileInfo(path, info).isError() && info.exists;
}

bool isDirectoryPath(const IString& path) {
    FileInfo info;
    return !getFileInfo(path, info).isError() && info.isDirectory;
}

namespace {

bool writableText(const IString& path) {
    FileInfo info;
    return !getFileInfo(path, info).isError() && info.writable;
}

} // namespace

bool exists(const Filename& path) {
    return pathExists(path.string());
}

bool exists(const char16_t* path) {
    return pathExists(IString(path));
}

bool exists(const char* path) {
    // The detour through Filename can change the answer: "dir/../x" is asked about as "x", even
    // when there is no "dir".
    return exists(Filename(path, pathSeparator()));
}

bool exists(const CString& path) {
    return pathExists(IString(path, kSystemEncoding));
}

bool isWritable(const Filename& path) {
    return writableText(path.string());
}

bool isWritable(const char16_t* path) {
    return writableText(IString(path));
}

bool isWritable(const char* path) {
    return isWritable(Filename(path, pathSeparator()));
}

bool isWritable(const CString& path) {
    return writableText(IString(path, kSystemEncoding));
}

Error deleteFile(const char16_t* path) {
    return deleteFile(Filename(IString(path)));
}

Error deleteFile(const char* path) {
    return deleteFile(Filename(path, pathSeparator()));
}

Error deleteFileAtPath(const IString& path) {
    // Normalising drops a trailing separator, so "a/x/" deletes the file "a/x".
    return deleteFile(Filename(path));
}

Error copyFile(const char16_t* from, const char16_t* to, bool overwrite) {
    return copyFile(Filename(IString(from)), Filename(IString(to)), overwrite);
}

Error copyFile(const char* from, const char* to, bool overwrite) {
    return copyFile(Filename(from, pathSeparator()), Filename(to, pathSeparator()), overwrite);
}

Error moveFile(const Filename& from, const Filename& to, bool overwrite) {
    Error copied = copyFile(from, to, overwrite);
    // The source goes only after the copy has succeeded, so a failed copy leaves it in place. When
    // the deletion fails, both files remain and the call still reports success.
    if (!copied.isError())
        (void)deleteFile(from);
    return copied;
}

Error moveFile(const char16_t* from, const char16_t* to, bool overwrite) {
    return moveFile(Filename(IString(from)), Filename(IString(to)), overwrite);
}

Error moveFile(const char* from, const char* to, bool overwrite) {
    return moveFile(Filename(from, pathSeparator()), Filename(to, pathSeparator()), overwrite);
}

Error renameFile(const char16_t* from, const char16_t* to) {
    // The Filename form compares the two directory texts to choose between a rename and a move, so
    // both must be normalised: "a//x" and "a/y" then share the directory "a".
    return renameFile(Filename(IString(from)), Filename(IString(to)));
}

Error renameFile(const char* from, const char* to) {
    return renameFile(Filename(from, pathSeparator()), Filename(to, pathSeparator()));
}

bool copyPath(const IString& from, const IString& to) {
    std::unique_ptr<File> source(FileFactory::instance()->createFile(from));
    std::unique_ptr<File> target(FileFactory::instance()->createFile(to));
    if (!source || !target)
        return false;
    return !source->copyTo(*target).isError();
}

bool copyPath(const char* from, const char* to) {
    return copyPath(IString(from, kSystemEncoding), IString(to, kSystemEncoding));
}

int readFile(const IString& path, void* buffer, int size) {
    if (!buffer || size < 0)
        return -1;
    // Answered before the file is opened, so size 0 gives 0 even for a path that does not exist.
    if (size == 0)
        return 0;
    File file(path);
    if (file.open(OpenRead).isError())
        return -1;
    std::size_t count = 0;
    // Reading up to the end of the file reports "End Of File", so a file
    // shorter than the request fails.
    Error result = file.read(buffer, static_cast<std::size_t>(size), &count);
    (void)file.close();
    // The count cannot exceed size, which is an int, so the cast loses nothing. Asking for 100
    // bytes of a 40-byte file gives -1, not 40.
    return result.isError() ? -1 : static_cast<int>(count);
}

int readFile(const char* path, void* buffer, int size) {
    return readFile(IString(path, kSystemEncoding), buffer, size);
}

char16_t* makeTempFilenameW(const IString& extension, const char16_t* prefix) {
    const Filename name = makeTempFilename(extension, prefix);
    return name.isEmpty() ? nullptr : name.string().copyToMalloc();
}

char* makeTempFilenameA(const IString& extension, const char16_t* prefix) {
    const Filename name = makeTempFilename(extension, prefix);
    return name.isEmpty() ? nullptr : name.string().copyToMallocChar(kSystemEncoding);
}

} // namespace ktOS
