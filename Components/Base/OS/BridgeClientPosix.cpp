#include "Components/Base/OS/BridgeClientPrivate.h"

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSPosixPrivate.h"
#include "Components/Base/OS/ktOSProcessManager.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ktString::CString;
using ktString::IString;

bool readBridgeRecord(const IString& path, BridgeRecord& record) {
    // Only a regular file is read, opened without blocking: a FIFO or a
    // device named as a record would hold the reader for good.
    const int fd = ::open(ktOS::posix::native(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    BridgeRecord read;
    size_t count = 0;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    auto* bytes = reinterpret_cast<unsigned char*>(&read);
    while (ok && count < sizeof read) {
        const ssize_t got = ::read(fd, bytes + count, sizeof read - count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        count += size_t(got);
    }
    ::close(fd);
    if (!ok || count != sizeof read)
        return false;
    record = read;
    return true;
}

namespace bridgeClient {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the child has ended (without reaping it) or the deadline has
// passed; true when it ended.
bool waitForEnd(pid_t pid, Clock::time_point deadline) {
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        bool ended = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const int wait = left.count() <= 0        ? 0
                             : left.count() > INT_MAX ? INT_MAX
                                                      : static_cast<int>(left.count());
            pollfd entry{pidfd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, wait);
            if (ready > 0) {
                ended = true;
                break;
            }
            if (ready == 0 || errno != EINTR)
                break;
        }
        ::close(pidfd);
        return ended;
    }
#endif
    // Kernels without process descriptors: look now and then.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

IString programFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() - 1)
        return IString();
    buffer[static_cast<std::size_t>(length)] = 0;
    return ktOS::Filename(ktOS::posix::fromNative(buffer.data())).directory();
}

bool runWithTimeout(const ktIStringArray& command, int timeoutMs) {
    auto* manager = dynamic_cast<ktOS::ProcessManagerImpl*>(ktOS::ProcessManager::instance());
    if (!manager)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const ktOS::ProcessResult started = manager->spawn(command, ktOS::Filename());
    if (!started.hasProcess())
        return false;
    const pid_t pid = static_cast<pid_t>(started.handle);

    const bool ended = waitForEnd(pid, deadline);
    // The child leads its own process group: whatever it started and left
    // running dies with it, and a child past its time dies here. It is not
    // reaped before, so its id cannot be reused while the group is killed.
    ::kill(-pid, SIGKILL);
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, nullptr, 0);
    } while (reaped < 0 && errno == EINTR);
    return ended;
}

PixelFile::~PixelFile() = default;

PixelFile::Check PixelFile::open(const BridgeImageInfo& info, const IString& path) {
    if (info.bytesPerPixel != 4 || info.width < 1 || info.height < 1 ||
        info.width > kBridgeMaxSide || info.height > kBridgeMaxSide ||
        static_cast<int64_t>(info.width) * info.height > kBridgeMaxPixels || path.isEmpty())
        return Check::Refused;
    if (file_.open(path, ktOS::PrivateFile::Mode::Read) != ktOS::PrivateFile::Check::Accepted)
        return Check::Refused;
    const int64_t expected = static_cast<int64_t>(info.width) * info.height * 4;
    return file_.sizeWhenOpened() == expected ? Check::Accepted : Check::WrongSize;
}

bool PixelFile::read(void* buffer, std::size_t size) {
    return file_.read(buffer, size);
}

void PixelFile::removeFile() {
    file_.remove();
}

} // namespace bridgeClient
