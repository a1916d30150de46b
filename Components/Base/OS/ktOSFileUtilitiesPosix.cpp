#include "Components/Base/OS/ktOSFileUtilities.h"

#include "Components/Base/OS/ktOSPosixPrivate.h"
#include "Components/Base/OS/ktOSSystemError.h"
#include "Components/Platform/Shell/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using ktString::CString;
using ktString::IString;
using ktUtil::Error;

namespace ktOS {

namespace {

using posix::native;
using posix::writeAll;

// Copies every byte from one descriptor to the other, in the kernel where
// the file systems allow it; false with errno set on failure.
bool copyBytes(int in, int out) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false;
        }
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0)
                return true;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n)))
                return false;
        }
    }
}

// Puts a finished file in place of the target: replacing it, or only when
// the name is free. Atomic in both cases; false with errno set.
bool commitFile(const char* from, const char* to, bool replace) {
    if (replace)
        return ::rename(from, to) == 0;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link fails on an
    // existing name just as atomically.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

// Code 2 only for a missing source; 3 for an existing target.
Error copyFailure(const Filename& from, const Filename& to, int error, bool sourceSide) {
    const int32_t code = sourceSide && error == ENOENT ? 2 : error == EEXIST ? 3 : 1;
    const IString text = systemErrorText(error);
    return Error(code, "Error copying %S to %S: %S", from.string().asWChar(), to.string().asWChar(),
                 text.asWChar());
}

IString processIdText() {
    IString text;
    text.format(u"%d", static_cast<int>(getpid()));
    return text;
}

Filename makeUniqueName(const IString& directory, const IString& extension, const char16_t* prefix,
                        const char16_t* defaultPrefix) {
    IString stem(prefix ? prefix : defaultPrefix);
    stem = stem.substr(0, 3);
    IString suffix = processIdText();
    if (!extension.isEmpty()) {
        suffix.append(u'.');
        suffix.append(extension);
    }
    IString path;
    const int fd = posix::createUniqueFile(directory, stem, suffix, path);
    if (fd < 0)
        return Filename();
    ::close(fd);
    return Filename(path);
}

// Names of this program's temporary files: "RUT" or "KLV", hexadecimal
// digits (a unique number, then the process id), and an optional extension.
bool isOwnTemporaryName(const char* name) {
    if (std::strncmp(name, "RUT", 3) != 0 && std::strncmp(name, "KLV", 3) != 0)
        return false;
    const char* p = name + 3;
    const char* digits = p;
    while ((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F'))
        ++p;
    if (p == digits)
        return false;
    return *p == '\0' || *p == '.';
}

} // namespace

Filename tempDirectory() {
    // The folder must be ours and private; the platform layer refuses one
    // someone else made under that name, or a link planted there.
    const std::string folder = platUserTempFolder();
    return folder.empty() ? Filename() : Filename(posix::fromNative(folder.c_str()));
}

bool Filename::makeDirectory() const {
    return ::mkdir(native(path_), 0777) == 0;
}

bool Filename::setCurrentDirectory() const {
    return ::chdir(native(path_)) == 0;
}

void Filename::setToCurrentDirectory() {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            *this = Filename();
            return;
        }
        buffer.resize(buffer.size() * 2);
    }
    *this = Filename(posix::fromNative(buffer.data()));
}

Error deleteFile(const Filename& path) {
    if (::unlink(native(path.string())) == 0)
        return Error();
    return Error(1, lastErrorText());
}

Error copyFile(const Filename& from, const Filename& to, bool overwrite) {
    const int in = ::open(native(from.string()), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return copyFailure(from, to, errno, true);
    struct stat source;
    if (::fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
        const int error = S_ISDIR(source.st_mode) ? EISDIR : errno;
        ::close(in);
        return copyFailure(from, to, error, true);
    }
    struct stat existing;
    if (!overwrite && ::lstat(native(to.string()), &existing) == 0) {
        ::close(in);
        return copyFailure(from, to, EEXIST, false);
    }

    // The bytes go to a new file beside the target first, which replaces the
    // target only once it is complete.
    IString scratchPath;
    const int out =
        posix::createUniqueFile(to.directory(), IString(u".RUT"), IString(u".TMP"), scratchPath);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return copyFailure(from, to, error, false);
    }
    bool ok = copyBytes(in, out);
    if (ok) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ok = ::fchmod(out, source.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
    }
    int error = ok ? 0 : errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !commitFile(native(scratchPath), native(to.string()), overwrite)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(native(scratchPath));
        return copyFailure(from, to, error, false);
    }
    return Error();
}

Error renameFile(const Filename& from, const Filename& to) {
    if (from.directory() != to.directory())
        return moveFile(from, to, true);

    const char* source = native(from.string());
    const char* target = native(to.string());
    // Like the rest of the system, a rename never replaces an existing
    // target.
    int result = ::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        struct stat st;
        if (::lstat(target, &st) == 0)
            errno = EEXIST;
        else
            result = ::rename(source, target);
    }
    if (result == 0)
        return Error();
    switch (errno) {
    case ENOENT:
        return Error(6, "File or path specified by %S name not found.", to.string().asWChar());
    case EACCES:
    case EEXIST:
        return Error(6, "A component of either path prefix deniessearch permission");
    case EINVAL:
    case EBUSY: // "." or ".." named as the source
        return Error(6, "source is a parent directory of target, or an attempt is made to rename "
                        "the .  or ..  directory.");
    default:
        return Error(6, "Unkown system error.");
    }
}

Filename makeTempFilename(const IString& extension, const char16_t* prefix) {
    const Filename folder = tempDirectory();
    if (folder.isEmpty())
        return Filename();
    return makeUniqueName(folder.string(), extension, prefix, u"RUTMP");
}

Filename makeRecoverFilename(const Filename& directory, const IString& extension,
                             const char16_t* prefix) {
    return makeUniqueName(directory.string(), extension, prefix, u"recover");
}

int cleanTempFiles() {
    const Filename folder = tempDirectory();
    if (folder.isEmpty())
        return 0;
    CString directory(native(folder.string()));
    DIR* dir = ::opendir(directory.asChar());
    if (!dir)
        return 0;
    const time_t cutOff = std::time(nullptr) - 604800;
    int deleted = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_mtime >= cutOff)
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++deleted;
    }
    ::closedir(dir);
    return deleted;
}

} // namespace ktOS
