// Signal-safe files, output, times and processes of the crash path. Every
// call here is a system call from the async-signal-safe set (or one of the
// same kind, such as close_range and memfd_create) on caller-owned or static
// memory; none allocates or takes a lock.
#include "Components/Platform/Crash/Crash.h"

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Crash/CrashDump.h"
#include "Components/Platform/Crash/CrashPrivate.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int64_t kHundredNsPerSecond = 10000000;

// Counts in units of 100 ns and drops any smaller rest: 1 s and 500000000 ns give 10000000 +
// 5000000 = 15000000.
int64_t toHundredNs(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * kHundredNsPerSecond + t.tv_nsec / 100;
}

// Stops at the first character that is no hex digit and leaves p there. Without any digit p does
// not move, which is how nextMapEntry notices a missing number.
uint64_t parseHex(const char*& p, const char* end) {
    uint64_t value = 0;
    for (; p < end; ++p) {
        const int d = platHexDigitValue(static_cast<unsigned char>(*p));
        if (d < 0)
            break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

void skipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
}

void skipField(const char*& p, const char* end) {
    while (p < end && *p != ' ' && *p != '\n')
        ++p;
}

// The paths point into the map text without a terminator, so the lengths must match before the
// bytes are compared.
bool samePath(const platCrash::MapEntry& a, const platCrash::MapEntry& b) {
    return a.pathLength == b.pathLength && std::memcmp(a.path, b.path, a.pathLength) == 0;
}

// Room for the module map; a process with many libraries and sanitizer
// mappings stays far below it.
constexpr std::size_t kMapCapacity = 1 << 20;
// One buffer serves the whole process: a later readModuleMap call overwrites it, along with the
// paths of entries parsed from it.
char g_maps[kMapCapacity];

} // namespace

// Files and output ----------------------------------------------------------

int platCrashCreateFile(const char* path) {
    if (!path || !*path)
        return -1;
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool platCrashWrite(int fd, const void* data, std::size_t size) {
    // write may take only part of the data, so the loop goes on from where it stopped and retries
    // after EINTR. A size of 0 succeeds without a call.
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool platCrashWriteText(int fd, const char* text) {
    return text ? platCrashWrite(fd, text, std::strlen(text)) : true;
}

void platCrashClose(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool platCrashDeleteFile(const char* path) {
    return path && ::unlink(path) == 0;
}

void platCrashPrint(const char* text) {
    platCrashWriteText(STDOUT_FILENO, text);
}

// Meaningful only directly after a failed call, since later system calls may change errno.
int platCrashLastError() {
    return errno;
}

// Times ---------------------------------------------------------------------

bool platCrashProcessTimes(int64_t* processorTime, int64_t* now) {
    timespec cpu{};
    timespec wall{};
    // Both clocks are read before either output is written, so a failure leaves both untouched.
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &wall) != 0)
        return false;
    if (processorTime)
        *processorTime = toHundredNs(cpu);
    if (now)
        *now = toHundredNs(wall);
    return true;
}

int64_t platCrashProcessCreationTime() {
    // /proc/self/stat gives the start in clock ticks after boot (field 22,
    // counted after the parenthesised command name, which may hold spaces);
    // the boot-time clock turns that into an age, and the age into a
    // wall-clock time.
    static int64_t first = 0;
    timespec wall{};
    timespec boot{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    // The fallback for an unreadable start time is the wall-clock time of the first call, kept so
    // that later fallbacks agree with it.
    if (first == 0)
        first = toHundredNs(wall);

    char buffer[1024];
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return first;
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return first;
    buffer[n] = '\0';
    // The command name may itself contain ')', so the last one in the text is taken.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return first;
    // After ")" come field 3 (state) onward; field 22 is the 20th of them.
    ++p;
    // Each round skips one field; the 19 rounds pass fields 3 to 21 and stop in front of field 22.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
        if (!*p)
            return first;
    }
    while (*p == ' ')
        ++p;
    uint64_t ticks = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ticks = ticks * 10 + static_cast<uint64_t>(*p - '0');
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0)
        return first;
    // Multiplying before dividing keeps fractions of a second: 250050 ticks at 100 per second give
    // 25005000000, or 2500.5 s. With 3000.5 s since boot the age is 500 s, so the start lies 500 s
    // before now.
    const int64_t startAfterBoot =
        static_cast<int64_t>(ticks) * kHundredNsPerSecond / static_cast<int64_t>(perSecond);
    const int64_t age = toHundredNs(boot) - startAfterBoot;
    return age >= 0 ? toHundredNs(wall) - age : first;
}

// Processes -----------------------------------------------------------------

bool platCrashIsExecutable(const char* path) {
    struct stat st;
    // The regular-file test matters because a directory can pass the X_OK check as well.
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path, X_OK) == 0;
}

// Blocks until the child either runs the program or has failed, and answers the process id or -1.
// An id must later be collected, as platCrashWaitProcess does, or the ended child stays a zombie.
int64_t platCrashStartProcess(const char* path, const char* const* argv,
                              const char* workingDirectory, int* error) {
    // The child reports a failed chdir or execve through a pipe that closes
    // by itself when execve succeeds. _Fork runs no fork handlers, so it
    // cannot wait for a lock that the faulting code holds.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (error)
            *error = errno;
        return -1;
    }
    const pid_t pid = ::_Fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (error)
            *error = e;
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        // The signal mask survives execve, and onFatalSignal runs with the fatal signals blocked;
        // without this reset the program would inherit that mask.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Only the standard streams pass to the program.
        ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        int e = 0;
        if (workingDirectory && *workingDirectory && ::chdir(workingDirectory) != 0)
            e = errno;
        if (e == 0) {
            ::execve(path, const_cast<char* const*>(argv), environ);
            e = errno;
        }
        ssize_t ignored = ::write(report[1], &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's write end is closed by now, so the read sees end of file once execve closes the
    // child's end; a full int means failure.
    int childError = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childError)) {
        // The failed child is already exiting and the caller gets no id to wait for, so it is
        // reaped here.
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (error)
            *error = childError;
        // Set after waitpid, which may change errno, so that platCrashLastError agrees with the
        // reported error.
        errno = childError;
        return -1;
    }
    return pid;
}

int platCrashWaitProcess(int64_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Death by a signal is mapped above 128, as shells do: SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Module map and dump records -----------------------------------------------

namespace platCrash {

int currentThreadId() {
    return static_cast<int>(::syscall(SYS_gettid));
}

// For "7f10001000-7f10003000 r-xp 00001000 08:01 42 /lib/x.so" the entry gets those bounds,
// executable true, offset 0x1000 and the path. On a false return it may hold leftovers of a
// malformed line.
bool nextMapEntry(const char*& cursor, const char* end, MapEntry& entry) {
    while (cursor < end) {
        const char* p = cursor;
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        // Moved before parsing, so each continue below goes on with the next line instead of
        // repeating this one.
        cursor = lineEnd < end ? lineEnd + 1 : end;

        // start-end perms offset dev inode [path]
        entry = MapEntry{};
        const char* q = p;
        entry.start = parseHex(q, lineEnd);
        if (q == p || q >= lineEnd || *q != '-')
            continue;
        ++q;
        const char* endStart = q;
        entry.end = parseHex(q, lineEnd);
        if (q == endStart)
            continue;
        skipSpaces(q, lineEnd);
        if (lineEnd - q < 4)
            continue;
        entry.executable = q[2] == 'x';
        skipField(q, lineEnd);
        skipSpaces(q, lineEnd);
        entry.offset = parseHex(q, lineEnd);
        skipSpaces(q, lineEnd);
        skipField(q, lineEnd); // device
        skipSpaces(q, lineEnd);
        skipField(q, lineEnd); // inode
        skipSpaces(q, lineEnd);
        // The rest of the line is the path, spaces included. It points into the caller's text and
        // is valid only as long as that text.
        entry.path = q;
        entry.pathLength = static_cast<std::size_t>(lineEnd - q);
        return true;
    }
    return false;
}

const char* readModuleMap(std::size_t* length, bool* truncated) {
    std::size_t used = 0;
    bool cut = false;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        for (;;) {
            // A full buffer alone does not prove a cut: one more byte is requested to tell a map
            // of exactly 1 MiB from a longer one.
            if (used == kMapCapacity) {
                char probe;
                ssize_t more;
                do {
                    more = ::read(fd, &probe, 1);
                } while (more < 0 && errno == EINTR);
                cut = more > 0;
                break;
            }
            const ssize_t n = ::read(fd, g_maps + used, kMapCapacity - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    if (cut) {
        // Keep whole lines only.
        while (used > 0 && g_maps[used - 1] != '\n')
            --used;
    }
    if (length)
        *length = used;
    if (truncated)
        *truncated = cut;
    return g_maps;
}

// Searches with a local entry, so the caller's entry is unchanged when no mapping matches.
bool findMapping(const char* maps, std::size_t length, uint64_t address, MapEntry& entry) {
    const char* cursor = maps;
    const char* end = maps + length;
    MapEntry e;
    while (nextMapEntry(cursor, end, e)) {
        if (address >= e.start && address < e.end) {
            entry = e;
            return true;
        }
    }
    return false;
}

uint64_t moduleLoadAddress(const char* maps, std::size_t length, const MapEntry& entry) {
    // Only names starting with '/' are searched for; anonymous memory and names such as "[heap]"
    // go straight to the subtraction.
    if (entry.pathLength > 0 && entry.path[0] == '/') {
        const char* cursor = maps;
        const char* end = maps + length;
        MapEntry e;
        while (nextMapEntry(cursor, end, e))
            if (e.offset == 0 && samePath(e, entry))
                return e.start;
    }
    // A mapping at 0x7f10001000 with offset 0x1000 gives 0x7f10000000.
    return entry.start - entry.offset;
}

bool writeDumpHeader(int fd) {
    // The offsets 0, 8 and 12 must match those that platCrashReadDump loads from.
    char header[platCrashDump::kHeaderSize];
    std::memcpy(header, platCrashDump::kMagic, 8);
    const uint32_t version = platCrashDump::kVersion;
    const uint32_t size = platCrashDump::kHeaderSize;
    std::memcpy(header + 8, &version, 4);
    std::memcpy(header + 12, &size, 4);
    return platCrashWrite(fd, header, sizeof header);
}

bool writeRecordHeader(int fd, uint32_t type, uint32_t flags, uint64_t length) {
    char header[platCrashDump::kRecordHeaderSize];
    std::memcpy(header, &type, 4);
    std::memcpy(header + 4, &flags, 4);
    std::memcpy(header + 8, &length, 8);
    return platCrashWrite(fd, header, sizeof header);
}

bool writeFramesRecord(int fd, const uint64_t* frames, int count) {
    if (count < 0)
        count = 0;
    const uint32_t head[2] = {static_cast<uint32_t>(count), 0};
    // Three frames give 8 + 24 = 32 payload bytes; the reader rejects a record whose length and
    // count disagree.
    const uint64_t bytes = static_cast<uint64_t>(count) * 8;
    return writeRecordHeader(fd, platCrashDump::FramesRecord, 0, sizeof head + bytes) &&
           platCrashWrite(fd, head, sizeof head) && platCrashWrite(fd, frames, bytes);
}

// The length goes out before the text and must be exact, because the reader finds the next record
// by it.
bool writeModuleMapRecord(int fd, const char* maps, std::size_t length, bool truncated) {
    return writeRecordHeader(fd, platCrashDump::ModuleMapRecord,
                             truncated ? platCrashDump::kTruncatedFlag : 0, length) &&
           platCrashWrite(fd, maps, length);
}

} // namespace platCrash
