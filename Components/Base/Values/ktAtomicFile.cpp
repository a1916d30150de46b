/*
 * Replaces a file by writing a temporary neighbour and renaming it over the target. A write starts
 * by clearing leftovers of dead processes and creating a uniquely named file, then ends in a
 * commit or an abandon; the destructor abandons whatever is still open. A non-empty temporary path
 * is the mark of a write under way, so both endings clear it. The process id in each temporary
 * name lets the clean-up tell leftovers from saves that may still be running.
 */
#include "Components/Base/Values/ktAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by all objects and threads of the process; the atomic increment gives each attempt its
// own number until the 32-bit counter wraps.
std::atomic<uint32_t> tempCounter{0};

// The process id in a temporary name "<file name>.<pid>-<n>.tmp", or 0 when
// the entry is not one.
long temporaryOwner(const char* entry, size_t* suffixAt = nullptr) {
    const size_t length = std::strlen(entry);
    if (length < 4 || std::strcmp(entry + length - 4, ".tmp") != 0)
        return 0;
    // Back over "<n>", then "-", then "<pid>", then the "." before it.
    size_t at = length - 4;
    // The name is parsed from the end because the target's own name may hold dots, dashes and
    // digits. For "a.png.123-4.tmp", at starts at 11, countEnd is 11, pidEnd becomes 9 and at
    // stops at 6, where "123" begins.
    const size_t countEnd = at;
    while (at > 0 && entry[at - 1] >= '0' && entry[at - 1] <= '9')
        --at;
    if (at == countEnd || at == 0 || entry[at - 1] != '-')
        return 0;
    const size_t pidEnd = --at;
    while (at > 0 && entry[at - 1] >= '0' && entry[at - 1] <= '9')
        --at;
    // Requiring at >= 2 leaves at least one character of file name before the dot, so ".123-4.tmp"
    // is refused. At most nine digits are accepted, which keeps the number within a 32-bit process
    // id.
    if (at == pidEnd || at < 2 || entry[at - 1] != '.' || pidEnd - at > 9)
        return 0;
    const long pid = std::strtol(entry + at, nullptr, 10);
    // Index of the dot before the process id, which is also the length of the target's name: 5 for
    // "a.png.123-4.tmp".
    if (suffixAt)
        *suffixAt = at - 1;
    return pid > 0 ? pid : 0;
}

std::string folderOf(const std::string& path) {
    // The trailing slash is kept so that an entry name can be appended directly; a path without a
    // slash gives an empty folder, which the caller opens as ".".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Removes the temporaries that processes which no longer exist left behind
// (a save killed by a signal, SIGXFSZ on a full quota among them). Those of
// live processes may be saves under way and stay.
int ktAtomicFile::removeStaleTemporaries(const ktString::IString& pathInFolder) {
    const std::string folder =
        folderOf(std::string(ktString::CString(pathInFolder.asUTF8()).asChar()));
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const long self = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const long owner = temporaryOwner(e->d_name);
        // Temporaries with this process's own id are skipped, since another object or thread may
        // be writing them now.
        if (owner == 0 || owner == self)
            continue;
        // Signal 0 delivers nothing and only checks that the process exists. Failure with EPERM
        // still means a live process under another user, so only ESRCH marks the owner as gone.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        const std::string stale = folder + e->d_name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link or folder with a matching name is left
        // alone. Only a successful unlink is counted.
        if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(stale.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

ktString::CString ktAtomicFile::targetOfTemporary(const ktString::CString& path) {
    const char* text = path.asChar();
    const char* slash = std::strrchr(text, '/');
    const char* name = slash ? slash + 1 : text;
    size_t suffixAt = 0;
    if (temporaryOwner(name, &suffixAt) == 0)
        return path;
    // The folder part plus the target's name: for "/d/a.png.123-4.tmp" that is 3 + 5 = 8
    // characters, "/d/a.png".
    return ktString::CString(text, uint32_t(size_t(name - text) + suffixAt));
}

ktString::CString ktAtomicFile::unusedTemporaryPath(const ktString::IString& target) {
    if (target.isEmpty())
        return ktString::CString();
    const ktString::CString path(target.asUTF8());
    for (int attempt = 0; attempt < 100; ++attempt) {
        ktString::CString candidate;
        candidate.format("%s.%d-%u.tmp", path.asChar(), static_cast<int>(::getpid()),
                         tempCounter.fetch_add(1) + 1);
        struct stat st {};
        // A successful lstat means the name is taken, even by a dangling link, so the next number
        // is tried. Of the failures only ENOENT shows a free name; others, such as a folder that
        // cannot be searched, end the search with an empty path.
        if (::lstat(candidate.asChar(), &st) == 0)
            continue;
        return errno == ENOENT ? candidate : ktString::CString();
    }
    return ktString::CString();
}

ktAtomicFile::ktAtomicFile() = default;

ktAtomicFile::~ktAtomicFile() {
    abandon();
}

bool ktAtomicFile::begin(const ktString::IString& path, bool withStream) {
    if (isOpen() || path.isEmpty())
        return false;
    const ktString::CString target(path.asUTF8());

    // Permissions: those of the file being replaced, else the default mode of
    // a new file under the process's umask.
    struct stat existing {};
    const bool replacing = ::stat(target.asChar(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return false;
    (void)removeStaleTemporaries(path);

    for (int attempt = 0; attempt < 100; ++attempt) {
        ktString::CString candidate;
        candidate.format("%s.%d-%u.tmp", target.asChar(), static_cast<int>(::getpid()),
                         tempCounter.fetch_add(1) + 1);
        // O_EXCL makes creation fail when the name exists, so no other file is opened or
        // truncated; EEXIST moves on to the next number and any other error gives up.
        const int fd = ::open(candidate.asChar(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The mode passed to open is reduced by the umask, while fchmod sets the bits exactly, so
        // an existing file's permissions carry over whole.
        if (replacing)
            (void)::fchmod(fd, existing.st_mode & 07777);
        if (withStream) {
            stream_ = ::fdopen(fd, "wb");
            if (!stream_) {
                ::close(fd);
                ::unlink(candidate.asChar());
                return false;
            }
        } else {
            ::close(fd);
        }
        // Set only after every step has succeeded, so a failed begin leaves the object closed and
        // ready for another try.
        tempPath_ = candidate;
        targetPath_ = target;
        return true;
    }
    return false;
}

bool ktAtomicFile::commit() {
    if (!isOpen())
        return false;
    bool ok = true;
    if (stream_) {
        // ferror also catches a write that failed earlier, even when this last flush succeeds.
        ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
        if (ok)
            ok = ::fsync(::fileno(stream_)) == 0;
        // fclose stands on the left of && so that the stream is closed even after an earlier
        // failure.
        ok = std::fclose(stream_) == 0 && ok;
        stream_ = nullptr;
    } else {
        // The caller wrote and closed the file itself; force its data out.
        const int fd = ::open(tempPath_.asChar(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    // The data is synced before the rename, so the target's name does not pass to contents still
    // waiting to be written. Both names lie in one folder, which lets rename replace the target in
    // a single step.
    if (ok)
        ok = std::rename(tempPath_.asChar(), targetPath_.asChar()) == 0;
    if (!ok)
        ::unlink(tempPath_.asChar());
    // Cleared on success and failure alike, so the destructor's abandon finds nothing to do and
    // the object can begin again.
    tempPath_ = ktString::CString();
    targetPath_ = ktString::CString();
    return ok;
}

void ktAtomicFile::abandon() {
    if (!isOpen())
        return;
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    ::unlink(tempPath_.asChar());
    tempPath_ = ktString::CString();
    targetPath_ = ktString::CString();
}
