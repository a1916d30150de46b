/*
 * Serialises program starts with a non-blocking exclusive flock that is retried until a timeout.
 * The constructor opens the file that lockFilePath names, acquire polls for the lock, and close or
 * the destructor gives it up. A failed open leaves the descriptor at -1, which acquire answers
 * with false. Time and sleeping go through one process-wide clock that tests can replace.
 */
#include "Application/Shell/TpStartupLock.h"

#include "Components/Platform/Shell/UserFolders.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ktString::IString;

namespace {

// How long a waiting start sleeps between two tries.
constexpr uint32_t kRetryMs = 10;

uint64_t systemNowMs() {
    using namespace std::chrono;
    // The steady clock never jumps when the system time is changed, so a wait can neither end
    // early nor stretch.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void systemPause(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TpStartupLock::Clock gClock;

uint64_t nowMs() {
    return gClock.nowMs ? gClock.nowMs() : systemNowMs();
}

void pause(uint32_t ms) {
    if (gClock.pause)
        gClock.pause(ms);
    else
        systemPause(ms);
}

// $XDG_RUNTIME_DIR when it is an absolute folder of this user that no one
// else may write to; else the private temporary folder.
std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The mask 022 picks the write bits of group and others: mode 0755 passes, 0775 leaves 020 and
    // falls back to the temporary folder.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 022) == 0)
        return runtime;
    return platUserTempFolder();
}

} // namespace

IString TpStartupLock::lockFilePath(const IString& name) {
    const std::string folder = runtimeFolder();
    if (folder.empty())
        return IString();
    IString path(folder.c_str(), ktString::UTF8);
    path.append(u'/');
    for (uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        // Separators become '_' too, so the name cannot lead out of the folder: "a\b/c" gives
        // "a_b_c.lock". Names that differ only in replaced characters share one lock.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        path.append(plain ? c : u'_');
    }
    path.append(u".lock");
    return path;
}

void TpStartupLock::setClockForTesting(const Clock& clock) {
    gClock = clock;
}

// The lock belongs to the open file description, so close-on-exec keeps a started program from
// inheriting the descriptor and holding the lock on.
TpStartupLock::TpStartupLock(const IString& name) {
    const IString path = lockFilePath(name);
    if (path.isEmpty())
        return;
    // A link planted under the name is refused.
    fd_ = ::open(path.asUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

TpStartupLock::~TpStartupLock() {
    close();
}

bool TpStartupLock::acquire(uint32_t timeoutMs) {
    if (fd_ < 0)
        return false;
    if (held_)
        return true;
    const uint64_t start = nowMs();
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const uint64_t waited = nowMs() - start;
        // Checked after a try, so a timeout of 0 still tries once. With 25 ms and exact sleeps the
        // pauses are 10, 10 and 5, followed by a last try.
        if (waited >= timeoutMs)
            return false;
        const uint64_t left = timeoutMs - waited;
        pause(static_cast<uint32_t>(left < kRetryMs ? left : kRetryMs));
    }
}

void TpStartupLock::release() {
    if (held_ && fd_ >= 0)
        ::flock(fd_, LOCK_UN);
    held_ = false;
}

// Can be called repeatedly, since the descriptor becomes -1. The file stays on disk: unlinking it
// would let one process lock the old file while another locks a new one of the same name.
void TpStartupLock::close() {
    release();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
