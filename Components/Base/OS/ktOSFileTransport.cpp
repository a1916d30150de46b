/*
 * Supplies default behaviour for transports: stubs that answer code -1 for optional operations,
 * and a generic copy and rename built on the transport's own stream and path operations. copyTo
 * handles a file itself through a scratch file and hands a directory to copyContentsTo, which
 * wraps each entry in File objects and copies those, so trees are copied by recursion. renameTo is
 * a copy followed by removal of the source.
 */
#include "Components/Base/OS/ktOSFileTransport.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileFactory.h"
#include "Components/Base/OS/ktOSFileStatus.h"

#include <memory>

using ktString::IString;
using ktUtil::Error;

namespace ktOS {

namespace {

constexpr std::size_t kCopyBlock = 4096;

bool isDotName(const IString& name) {
    return name == IString(u".") || name == IString(u"..");
}

IString entryPath(const IString& directory, char16_t separator, const IString& name) {
    IString result(directory);
    if (result.isEmpty() || result.charAt(result.length() - 1) != separator)
        result.append(separator);
    result.append(name);
    return result;
}

} // namespace

Error FileTransport::openTemporary(int) {
    return Error(-1, kNotImplementedText);
}

Error FileTransport::makeTemporaryDirectory() {
    return Error(-1, kNotImplementedText);
}

Error FileTransport::makeDirectories() {
    return Error(-1, kNotImplementedText);
}

Error FileTransport::queryOwner(FileInfo& info) {
    // The names are set even though the query fails, so File::stat with an owner request still
    // fills both fields beside the error.
    info.owner = "Unknown";
    info.group = "Unknown";
    return Error(-1, kNotSupportedText);
}

bool FileTransport::isSymbolicLink() {
    return false;
}

Error FileTransport::moveOver(FileTransport*) {
    // copyTo calls this on the scratch file's transport as its last step, so this generic file
    // copy needs a transport there that overrides it.
    return Error(-1, kNotImplementedText);
}

Error FileTransport::copyTo(FileTransport* target) {
    if (isOpen() || target->isOpen())
        return makeError(FileIsOpen);
    if (path() == target->path())
        return makeError(FileNoOverwrite);

    if (isDirectory()) {
        Error made = target->makeDirectory();
        // An existing target directory is accepted and merged into; its other entries stay.
        if (made.isError() && made.code() != FileExists)
            return made;
        return copyContentsTo(target, false);
    }

    // The source is opened first and the bytes go to a new file beside the
    // target, which replaces the target only once the copy is complete: a
    // source that cannot be read, or a copy that fails halfway, leaves the
    // target as it was.
    Error result = open(OpenRead | 2);
    if (result.isError())
        return result;

    // A bare name is made explicit, so that the scratch file goes into the
    // current directory with the target and not into the temporary folder
    // (possibly another file system, where it could not replace the target).
    IString scratchBase = target->path();
    if (target->directoryPart().isEmpty())
        scratchBase.prepend(IString(u"./"));
    std::unique_ptr<FileTransport> scratch(FileFactory::instance()->createTransport(scratchBase));
    if (!scratch || scratch->openTemporary(OpenWrite | 32).isError()) {
        (void)close();
        return makeError(FileIOError);
    }

    char buffer[kCopyBlock];
    // FileEndOfFile may arrive together with the last bytes, so the data is written before the end
    // test. With full reads a 10000-byte file takes blocks of 4096, 4096 and 1808.
    for (;;) {
        std::size_t count = 0;
        Error readResult = read(buffer, sizeof buffer, &count);
        if (readResult.isError() && readResult.code() != FileEndOfFile) {
            result = readResult;
            break;
        }
        if (count > 0) {
            Error written = scratch->write(buffer, count, nullptr);
            if (written.isError()) {
                result = written;
                break;
            }
        }
        if (readResult.code() == FileEndOfFile)
            break;
    }
    (void)close();
    // Closing can report a delayed write failure, so its result is checked before moveOver
    // replaces the target; an earlier error takes precedence.
    Error closed = scratch->close();
    if (!result.isError())
        result = closed;
    if (!result.isError())
        result = scratch->moveOver(target);
    // Covers a failed read, write, close or move alike, so that no half-made scratch file is kept
    // on purpose.
    if (result.isError())
        (void)scratch->remove();
    return result;
}

Error FileTransport::renameTo(FileTransport* target) {
    if (isOpen())
        return makeError(FileIsOpen);
    if (path() == target->path())
        return makeError(FileNoOverwrite);
    Error copied = copyTo(target);
    // Removal comes only after the copy succeeded, so a failed copy leaves the source in place.
    if (copied.isError())
        return copied;
    return remove();
}

Error FileTransport::copyContentsTo(FileTransport* target, bool removeSource) {
    if (!isDirectory() || !target->isDirectory())
        return makeError(FileNotADirectory);
    ktIStringArray names;
    Error listed = list(names, false);
    if (listed.isError())
        return listed;

    const IString sourceDir = path();
    const IString targetDir = target->path();
    Error result;
    // One failing entry does not stop the others; the first error is remembered and returned once
    // the list is done.
    for (const IString& name : names) {
        if (isDotName(name))
            continue;
        const IString sourceEntry = entryPath(sourceDir, separator(), name);
        File source(sourceEntry);
        File destination(entryPath(targetDir, target->separator(), name));
        Error copied = source.copyTo(destination);
        if (copied.isError()) {
            if (!result.isError())
                result = copied;
            continue;
        }
        if (removeSource) {
            File original(sourceEntry);
            (void)original.remove(RemovePlain);
        }
    }
    return result;
}

} // namespace ktOS
