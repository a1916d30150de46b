#include "Components/Base/Values/ktAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<uint32_t> tempCounter{0};

} // namespace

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

    for (int attempt = 0; attempt < 100; ++attempt) {
        ktString::CString candidate;
        candidate.format("%s.%d-%u.tmp", target.asChar(), static_cast<int>(::getpid()),
                         tempCounter.fetch_add(1) + 1);
        const int fd = ::open(candidate.asChar(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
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
        ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
        if (ok)
            ok = ::fsync(::fileno(stream_)) == 0;
        ok = std::fclose(stream_) == 0 && ok;
        stream_ = nullptr;
    } else {
        // The caller wrote and closed the file itself; force its data out.
        const int fd = ::open(tempPath_.asChar(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (ok)
        ok = std::rename(tempPath_.asChar(), targetPath_.asChar()) == 0;
    if (!ok)
        ::unlink(tempPath_.asChar());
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
