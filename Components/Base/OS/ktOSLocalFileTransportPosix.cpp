/*
 * Carries out file operations on one native path through C streams and POSIX calls, turning errno
 * into the file layer's error values. An object holds the path text, at most one open stream and a
 * cached answer to whether the path is a directory; methods that give the object another path drop
 * that answer. Reading and writing need a stream from open or openTemporary, while the directory,
 * rename, remove and query methods work from the path. Temporary files and directories share one
 * choice of folder, and the object takes over the name that was created.
 */
#include "Components/Base/OS/ktOSLocalFileTransportPrivate.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileStatus.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSPosixPrivate.h"
#include "Components/Base/OS/ktOSSystemError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using ktString::CString;
using ktString::IString;
using ktUtil::Error;

namespace ktOS {

namespace {

constexpr char16_t kSeparator = u'/';

Error openFailure(int error) {
    if (error == ENOENT)
        return makeError(FileDoesNotExist);
    if (error == EEXIST)
        return makeError(FileExists);
    return makeError(FileIOError);
}

Error mkdirFailure(int error) {
    return makeError(error == EEXIST ? FileExists : FileIOError);
}

// The birth time where the file system records one, else the last status
// change, which is the nearest the system keeps.
int64_t creationTimeOf(const char* path, const struct stat& st) {
    struct statx sx;
    // Success alone is not enough: the STATX_BTIME bit comes back in stx_mask only when the file
    // system supplied the value. The flags of 0 follow symbolic links, as stat does.
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return sx.stx_btime.tv_sec;
    return st.st_ctime;
}

IString randomLetters(int count) {
    IString letters;
    for (int i = 0; i < count; ++i)
        letters.append(static_cast<char16_t>(u'a' + posix::randomBelow(26)));
    return letters;
}

CString nameOfUser(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A uid without an entry gives 0 with a null result, so both are tested. The strings of the
    // entry lie in buffer and are valid only until this function returns.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return CString(found->pw_name);
    return CString("Unknown");
}

CString nameOfGroup(gid_t gid) {
    std::vector<char> buffer(16384);
    struct group entry;
    struct group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return CString(found->gr_name);
    return CString("Unknown");
}

} // namespace

CString openModeText(int mode) {
    CString text;
    if (mode & OpenRead)
        text.append('r');
    if (mode & OpenWrite)
        text.append('w');
    // Append replaces the letters gathered so far: OpenRead with OpenAppend gives "a+b", not
    // "ra+b".
    if (mode & OpenAppend)
        text = "a+";
    text.append((mode & OpenText) ? 't' : 'b');
    return text;
}

// Works on text alone: symbolic links are not resolved and the path need not exist. An absolute
// path comes back as Filename normalised it, a relative one is joined to the current directory.
Error longPathName(const IString& path, IString& out) {
    Filename name(path);
    if (name.isAbsolute()) {
        out = name.string();
        return Error();
    }
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the buffer is too small, so it doubles (4096, 8192 and so on) and
        // the call is repeated.
        if (errno != ERANGE)
            return Error(FileSyscallError, lastErrorText());
        buffer.resize(buffer.size() * 2);
    }
    out = Filename(posix::fromNative(buffer.data()), name.string()).string();
    return Error();
}

LocalFileTransport::LocalFileTransport(const IString& path) : pathText_(path) {}

LocalFileTransport::~LocalFileTransport() {
    if (file_)
        std::fclose(file_);
}

Error LocalFileTransport::read(void* buffer, std::size_t size, std::size_t* count) {
    if (!file_)
        return makeError(FileIOError);
    const std::size_t n = std::fread(buffer, 1, size, file_);
    if (count)
        *count = n;
    // The last bytes arrive together with FileEndOfFile: asking for 100 bytes with 30 left stores
    // 30 in count and returns that error, so callers must use count before acting on it. A request
    // that ends exactly at the last byte succeeds, and the next one reports the end.
    if (std::feof(file_))
        return makeError(FileEndOfFile);
    // A read that failed is not an end of file and not a success.
    if (std::ferror(file_))
        return makeError(FileIOError);
    return Error();
}

Error LocalFileTransport::write(const void* buffer, std::size_t size, std::size_t* count) {
    if (!file_) {
        if (count)
            *count = 0;
        return makeError(FileIOError);
    }
    const std::size_t n = std::fwrite(buffer, 1, size, file_);
    if (count)
        *count = n;
    return n == size ? Error() : makeError(FileIOError);
}

Error LocalFileTransport::open(int mode) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // "e": the descriptor is not inherited by programs we start.
    CString modeText = openModeText(mode);
    modeText.append('e');
    file_ = std::fopen(posix::native(pathText_), modeText.asChar());
    return file_ ? Error() : openFailure(errno);
}

// "/var/x" gives "/var", while a bare "x" gives the user's private temporary folder. The result is
// empty when that folder cannot be had, so both callers test for it.
IString LocalFileTransport::temporaryBase() const {
    IString directory = Filename(pathText_).directory();
    return directory.isEmpty() ? tempDirectory().string() : directory;
}

// The path serves as a pattern: "/var/report.txt" passes the folder "/var", the prefix "rep" and
// the ending ".TMP" to createUniqueFile. On success pathText_ names the created file instead.
Error LocalFileTransport::openTemporary(int mode) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    const IString directory = temporaryBase();
    if (directory.isEmpty())
        return makeError(FileIOError);
    IString prefix = Filename(pathText_).fileName();
    if (prefix.isEmpty() || prefix == IString(u"."))
        prefix = IString(u"RUT");
    prefix = prefix.substr(0, 3);

    int lastError = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        IString created;
        const int fd = posix::createUniqueFile(directory, prefix, IString(u".TMP"), created);
        if (fd < 0) {
            lastError = errno;
            // Only a name collision is worth another try; a missing folder, for example, would
            // fail again. The new prefix has five random letters and is not cut to three.
            if (lastError != EEXIST)
                break;
            prefix = randomLetters(5);
            continue;
        }
        CString modeText = openModeText(mode);
        file_ = fdopen(fd, modeText.asChar());
        if (!file_) {
            // Taken before close and unlink, which can change errno. A failed fdopen leaves the
            // descriptor with the caller, so it is closed here and the new file removed.
            lastError = errno;
            posix::ErrnoSaver keep;
            ::close(fd);
            ::unlink(posix::native(created));
            break;
        }
        pathText_ = created;
        typeKnown_ = false;
        return Error();
    }
    return openFailure(lastError);
}

Error LocalFileTransport::close() {
    if (!file_)
        return Error();
    const int result = std::fclose(file_);
    // fclose ends the stream even when it fails, so the pointer is dropped in both cases and must
    // not be closed again.
    file_ = nullptr;
    // The last buffered bytes reach the file only here: a failure (a full
    // disk) means the file is incomplete.
    return result == 0 ? Error() : makeError(FileIOError);
}

Error LocalFileTransport::makeDirectory() {
    if (::mkdir(posix::native(pathText_), 0777) == 0)
        return Error();
    return mkdirFailure(errno);
}

Error LocalFileTransport::makeTemporaryDirectory() {
    const IString base = temporaryBase();
    if (base.isEmpty())
        return makeError(FileIOError);
    int lastError = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        IString candidate(base);
        // The test for an empty base above makes the index length() - 1 valid. A base of "/"
        // already ends in a separator and gets no second one.
        if (candidate.charAt(candidate.length() - 1) != kSeparator)
            candidate.append(kSeparator);
        candidate.append(randomLetters(10));
        pathText_ = candidate;
        typeKnown_ = false;
        // mkdir fails on an existing name, so success proves that the directory is new.
        if (::mkdir(posix::native(pathText_), 0700) == 0)
            return Error();
        lastError = errno;
    }
    return mkdirFailure(lastError);
}

// Climbs until a directory exists, then creates on the way back. For "/a/b/c" with only /a
// present, the calls for "/a/b/c" and "/a/b" find nothing, the one for "/a" returns at once, and
// then /a/b and /a/b/c are made.
Error LocalFileTransport::makeDirectories() {
    if (isDirectory())
        return Error();
    const uint32_t cut = pathText_.rfind(kSeparator);
    // A cut at 0 means that the parent is the root, and without a separator it is the current
    // directory; neither needs creating.
    if (cut != IString::npos && cut != 0) {
        LocalFileTransport parent(pathText_.substr(0, cut));
        Error made = parent.makeDirectories();
        if (made.isError())
            return made;
    }
    return makeDirectory();
}

Error LocalFileTransport::list(ktIStringArray& out, bool fullPaths) {
    out.clear();
    IString directory(pathText_);
    if (!directory.isEmpty() && directory.charAt(directory.length() - 1) != kSeparator)
        directory.append(kSeparator);
    if (directory.length() > static_cast<uint32_t>(maxPathLength()))
        return makeError(FilePathTooLong);
    DIR* dir = ::opendir(directory.isEmpty() ? "." : posix::native(directory));
    if (!dir)
        return makeError(FileIOError);
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each entry because the loop body may change it.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        IString name = posix::fromNative(entry->d_name);
        // The entries . and .. are included as readdir delivers them. If a later read fails, out
        // keeps the names gathered so far.
        out.pushBack(fullPaths ? directory + name : name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    return readError == 0 ? Error() : makeError(FileIOError);
}

// Tries the system's rename first and leaves the rest to FileTransport::renameTo: a different
// transport type, a file against a directory, or a rename that failed, for instance across file
// systems.
Error LocalFileTransport::renameTo(FileTransport* target) {
    FileInfo source;
    Error queried = stat(source);
    if (queried.isError())
        return queried;
    if (!source.exists)
        return makeError(FileDoesNotExist);
    FileInfo destination;
    const bool targetKnown = !target->stat(destination).isError();
    const bool kindsDiffer =
        targetKnown && destination.exists && destination.isDirectory != source.isDirectory;
    if (target->typeName() == typeName() && !kindsDiffer) {
        if (::rename(posix::native(pathText_), posix::native(target->path())) == 0)
            return Error();
    }
    return FileTransport::renameTo(target);
}

Error LocalFileTransport::remove() {
    // A symbolic link is removed itself, whatever it points at.
    struct stat st;
    const char* path = posix::native(pathText_);
    const bool directory = ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
    if (directory) {
        if (::rmdir(path) == 0)
            return Error();
        // POSIX lets rmdir report a directory that still has entries with either code.
        return makeError(errno == ENOTEMPTY || errno == EEXIST ? FileDirectoryNotEmpty
                                                               : FileIOError);
    }
    if (::unlink(path) == 0)
        return Error();
    return makeError(FileIOError);
}

bool LocalFileTransport::isDirectory() {
    if (typeKnown_)
        return directoryFlag_;
    IString text(pathText_);
    // "/a/f/" is judged as "/a/f"; the length test keeps the root "/" whole.
    if (text.length() > 1 && text.charAt(text.length() - 1) == kSeparator)
        text.erase(text.length() - 1, 1);
    struct stat st;
    // A failed lookup is not cached, so a directory created later is still noticed.
    if (::stat(posix::native(text), &st) != 0)
        return false;
    directoryFlag_ = S_ISDIR(st.st_mode);
    typeKnown_ = true;
    return directoryFlag_;
}

IString LocalFileTransport::directoryPart() {
    const uint32_t last = pathText_.rfind(kSeparator);
    // The separator stays with the directory: "/tmp/a" splits into "/tmp/" here and "a" in
    // namePart.
    return last == IString::npos ? IString() : pathText_.substr(0, last + 1);
}

IString LocalFileTransport::namePart() {
    const uint32_t last = pathText_.rfind(kSeparator);
    return last == IString::npos ? IString() : pathText_.substr(last + 1);
}

char16_t LocalFileTransport::separator() {
    return kSeparator;
}

IString LocalFileTransport::typeName() {
    return IString(u"LocalFileTransport");
}

// A path that names nothing is a success, with info left as clear made it; renameTo recognises
// that case by exists.
Error LocalFileTransport::stat(FileInfo& info) {
    info.clear();
    const char* path = posix::native(pathText_);
    struct stat st;
    if (::stat(path, &st) != 0) {
        // A missing component, or a file used as a directory, means the
        // path names nothing.
        if (errno == ENOENT || errno == ENOTDIR)
            return Error();
        return Error(FileIOError, lastErrorText());
    }
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    // Devices, sockets and pipes count as not existing; only directories and regular files pass.
    info.exists = info.isDirectory || info.isFile;
    info.size = st.st_size;
    info.modificationTime = st.st_mtime;
    info.creationTime = creationTimeOf(path, st);
    if (info.exists) {
        info.readable = ::access(path, R_OK) == 0;
        info.writable = ::access(path, W_OK) == 0;
    }
    return Error();
}

Error LocalFileTransport::queryOwner(FileInfo& info) {
    info.owner = "Unknown";
    info.group = "Unknown";
    IString longForm;
    Error formed = longPathName(pathText_, longForm);
    struct stat st;
    if (::stat(posix::native(pathText_), &st) != 0)
        return Error(-1, "Failed to query Owner/Group of %S", pathText_.asWChar());
    info.owner = nameOfUser(st.st_uid);
    info.group = nameOfGroup(st.st_gid);
    return formed;
}

bool LocalFileTransport::isSymbolicLink() {
    struct stat st;
    return ::lstat(posix::native(pathText_), &st) == 0 && S_ISLNK(st.st_mode);
}

Error LocalFileTransport::moveOver(FileTransport* target) {
    // The stream must be closed first, so that its buffered bytes are in the file before it
    // replaces the target.
    if (file_ || target->typeName() != typeName())
        return makeError(FileIOError);
    const IString destination = target->path();
    // The new file takes the permissions the target had, or those a newly
    // created file gets; the scratch file itself was made private (0600).
    struct stat st;
    // A target of mode 0640 passes 0640 on; without a target, a umask of 022 gives 0666 & ~022 =
    // 0644. The mode is applied before the rename so that the file arrives under its final name
    // with it, but a failing chmod does not stop the move.
    const mode_t mode = ::stat(posix::native(destination), &st) == 0
                            ? (st.st_mode & 07777)
                            : static_cast<mode_t>(0666 & ~posix::currentUmask());
    (void)::chmod(posix::native(pathText_), mode);
    // rename replaces an existing target in one step, so other processes see either the old file
    // or the new one.
    if (::rename(posix::native(pathText_), posix::native(destination)) != 0)
        return makeError(FileIOError);
    pathText_ = destination;
    typeKnown_ = false;
    return Error();
}

} // namespace ktOS
