/*
 * Opens one of the program's exchange files only after checking the path's entry, its folder, its
 * name and then the opened descriptor itself. A file that passes leaves its descriptor in fd_, and
 * every later transfer, close or removal depends on that member, which is -1 while nothing is
 * open. Reads and writes share one loop that either moves the full count or fails.
 */
#include "Components/Base/OS/ktOSPrivateFile.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSPosixPrivate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ktString::CString;
using ktString::IString;

namespace ktOS {

namespace {

// With a null buffer realpath allocates the result, so it is freed here. An empty string stands
// for failure, and callers must test for it.
CString resolved(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (!real)
        return CString();
    CString out(real);
    std::free(real);
    return out;
}

// A path text that names a file: not empty, and UTF-16 without a lone
// surrogate (which no UTF-8 name can hold, so it would name another file).
bool plainText(const IString& path) {
    if (path.isEmpty())
        return false;
    bool exact = false;
    (void)path.asUTF8(&exact);
    return exact;
}

} // namespace

PrivateFile::~PrivateFile() {
    (void)close();
}

PrivateFile::Check PrivateFile::open(const IString& path, Mode mode) {
    (void)close();
    if (!plainText(path))
        return Check::BadPath;
    const Filename folder = tempDirectory();
    if (folder.isEmpty())
        return Check::NoFolder;
    const CString realFolder = resolved(posix::native(folder.string()));
    if (realFolder.isEmpty())
        return Check::NoFolder;

    // The path's own entry: no link, and it must exist.
    const CString native(posix::native(path));
    struct stat entry;
    // lstat does not follow a final link, so a symbolic link shows up as one and fails the
    // regular-file test below.
    if (::lstat(native.asChar(), &entry) != 0)
        return Check::Missing;
    if (!S_ISREG(entry.st_mode))
        return Check::NotPlain;
    const CString realPath = resolved(native.asChar());
    const char* slash = realPath.isEmpty() ? nullptr : std::strrchr(realPath.asChar(), '/');
    if (!slash)
        return Check::Missing;
    // Both sides are resolved, so links or ".." among the parent folders do not matter. With the
    // folder /t/a, /t/a/KLV1 matches, while /t/a/b/KLV1 yields /t/a/b and is refused.
    if (CString(realPath.asChar(), uint32_t(slash - realPath.asChar())) != realFolder)
        return Check::NotInFolder;
    if (std::strncmp(slash + 1, "KLV", 3) != 0)
        return Check::NotOurName;

    // The opened file must be the entry that was checked.
    const int flags = (mode == Mode::Write ? O_WRONLY : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK |
                      O_CLOEXEC | O_NOCTTY;
    // There is no O_TRUNC, so the old bytes survive until rewrite. O_NONBLOCK keeps a FIFO that
    // has taken the name from hanging the open.
    const int fd = ::open(realPath.asChar(), flags);
    if (fd < 0)
        return errno == ELOOP ? Check::NotPlain : Check::Missing;
    struct stat opened;
    Check check = Check::Accepted;
    // Device and inode together identify a file; a different pair means the name was given to
    // another file after lstat.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != entry.st_dev ||
        opened.st_ino != entry.st_ino)
        check = Check::NotPlain;
    else if (opened.st_uid != ::geteuid() || opened.st_nlink != 1)
        check = Check::NotOurs;
    // fd_ is not set yet, so the destructor would not close this descriptor.
    if (check != Check::Accepted) {
        ::close(fd);
        return check;
    }
    // Reads block no longer than a regular file's would.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = int64_t(opened.st_size);
    resolvedPath_ = realPath;
    return Check::Accepted;
}

namespace {

// Moves exactly `size` bytes with the call (read or write), going on after
// short transfers and interruptions.
template <class Transfer, class Byte>
bool transferAll(int fd, Byte* bytes, std::size_t size, Transfer call) {
    if (fd < 0)
        return false;
    while (size > 0) {
        const ssize_t moved = call(fd, bytes, size);
        if (moved < 0 && errno == EINTR)
            continue;
        // Zero from read means end of file. A short file therefore gives false, although the bytes
        // before its end are already in the buffer.
        if (moved <= 0)
            return false;
        bytes += moved;
        size -= std::size_t(moved);
    }
    return true;
}

} // namespace

bool PrivateFile::read(void* buffer, std::size_t size) {
    return transferAll(fd_, static_cast<unsigned char*>(buffer), size, ::read);
}

bool PrivateFile::write(const void* buffer, std::size_t size) {
    return transferAll(fd_, static_cast<const unsigned char*>(buffer), size, ::write);
}

bool PrivateFile::rewrite(const void* buffer, std::size_t size) {
    // Truncating does not move the file offset; without the seek, a rewrite after earlier writes
    // would begin with a gap of zero bytes.
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    return write(buffer, size);
}

bool PrivateFile::close() {
    if (fd_ < 0)
        return true;
    const bool ok = ::close(fd_) == 0;
    // Cleared even after a reported error, so that a descriptor number that may since belong to
    // another file is not closed again.
    fd_ = -1;
    return ok;
}

void PrivateFile::remove() {
    // A file closed earlier is not deleted, so call this in place of close, not after it.
    if (fd_ < 0)
        return;
    (void)close();
    ::unlink(resolvedPath_.asChar());
}

const char* PrivateFile::checkText(Check check) {
    switch (check) {
    case Check::Accepted:
        return "accepted";
    case Check::NoFolder:
        return "no private temporary folder";
    case Check::BadPath:
        return "not a path";
    case Check::Missing:
        return "no such file";
    case Check::NotInFolder:
        return "not in the private temporary folder";
    case Check::NotOurName:
        return "not one of the program's temporary names";
    case Check::NotPlain:
        return "not a plain file";
    case Check::NotOurs:
        return "not the user's own single-linked file";
    }
    return "refused";
}

} // namespace ktOS
