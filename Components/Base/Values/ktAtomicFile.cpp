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

std::atomic<uint32_t> tempCounter{0};

// The process id in a temporary name "<file name>.<pid>-<n>.tmp" of the
// target, or 0 when the entry is not one.
long temporaryOwner(const char* entry, const std::string& fileName) {
    if (std::strncmp(entry, fileName.c_str(), fileName.size()) != 0 ||
        entry[fileName.size()] != '.')
        return 0;
    const char* p = entry + fileName.size() + 1;
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    if (end == p || *p < '0' || *p > '9' || *end != '-' || pid <= 0)
        return 0;
    p = end + 1;
    (void)std::strtoul(p, &end, 10);
    if (end == p || *p < '0' || *p > '9' || std::strcmp(end, ".tmp") != 0)
        return 0;
    return pid;
}

// Removes the temporaries of the target that processes which no longer
// exist left behind (a save killed by a signal, SIGXFSZ on a full quota
// among them). Those of live processes may be saves under way and stay.
void removeStaleTemporaries(const ktString::CString& target) {
    const std::string path(target.asChar());
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        const long owner = temporaryOwner(e->d_name, fileName);
        if (owner == 0 || owner == self)
            continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        const std::string stale = (slash == std::string::npos ? "" : folder) + e->d_name;
        struct stat st {};
        if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::unlink(stale.c_str());
    }
    ::closedir(dir);
}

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
    removeStaleTemporaries(target);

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
