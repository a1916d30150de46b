// The stack walk, the dump and the frame descriptions of the crash path.
//
// The walk runs in the signal handler with libunwind in local mode and its
// caches off. Names are not resolved here: that needs the heap, whose lock
// the faulting code may hold. The frames and the module map go instead,
// through an anonymous in-memory file, to a helper program in a fresh
// process, which answers one described line per frame.
#include "Components/Platform/Crash/Crash.h"

#include "Components/Platform/Crash/CrashDump.h"
#include "Components/Platform/Crash/CrashPrivate.h"
#include "Components/Platform/Crash/CrashText.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kMaxStackWords = 8192; // 64 KiB
// How long the helper may take before it is given up (it reads debug
// information of every module on the stack).
constexpr int kSymbolizerTimeLimitMs = 30000;
constexpr std::size_t kSymbolizerOutputCapacity = 256 * 1024;

// Working values of the crash path, in static storage rather than on the
// possibly exhausted stack of the faulting thread.
unw_context_t g_context;
uint64_t g_dumpFrames[kPlatCrashMaxFrames];
uint64_t g_stackWords[kMaxStackWords];
char g_symbolizerOutput[kSymbolizerOutputCapacity];

char g_symbolizerPath[4096];
bool g_symbolizerChosen = false;

bool copyPath(char* target, std::size_t capacity, const char* path) {
    const std::size_t n = path ? std::strlen(path) : 0;
    if (n >= capacity)
        return false;
    if (n > 0)
        std::memcpy(target, path, n);
    target[n] = '\0';
    return true;
}

// Stack words of an instrumented program lie between poisoned red zones;
// they are read here as plain memory, not as the program's objects.
__attribute__((no_sanitize("address"))) void copyWords(uint64_t* target, uint64_t from,
                                                       std::size_t count) {
    const volatile uint64_t* source = reinterpret_cast<const volatile uint64_t*>(from);
    for (std::size_t i = 0; i < count; ++i)
        target[i] = source[i];
}

void rawLine(uint64_t address, const char* maps, std::size_t mapLength, char* line, int lineSize) {
    PlatCrashText text(line, static_cast<std::size_t>(lineSize));
    platCrash::MapEntry entry;
    text.add(" Unknown ").add("\t\t").addHex(0, 8).add(':');
    if (platCrash::findMapping(maps, mapLength, address, entry)) {
        text.addHex(address - platCrash::moduleLoadAddress(maps, mapLength, entry), 8).add('!');
        for (std::size_t i = 0; i < entry.pathLength; ++i)
            text.add(entry.path[i]);
    } else {
        text.addHex(address, 8).add('!');
    }
}

// Waits for the helper at most the time limit; kills it after that.
// Answers its exit status, or -1.
int waitWithLimit(pid_t pid) {
    const timespec step{0, 10 * 1000 * 1000};
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (waited >= kSymbolizerTimeLimitMs) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::nanosleep(&step, nullptr);
    }
}

bool runSymbolizer(const uint64_t* frames, int count, const char* maps, std::size_t mapLength,
                   bool mapTruncated, char* const* lines, int lineSize) {
    const int in = static_cast<int>(::syscall(SYS_memfd_create, "cer-frames", MFD_CLOEXEC));
    if (in < 0)
        return false;
    const int out = static_cast<int>(::syscall(SYS_memfd_create, "cer-lines", MFD_CLOEXEC));
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = platCrash::writeDumpHeader(in) && platCrash::writeFramesRecord(in, frames, count) &&
              platCrash::writeModuleMapRecord(in, maps, mapLength, mapTruncated) &&
              ::lseek(in, 0, SEEK_SET) == 0;
    pid_t pid = -1;
    if (ok) {
        pid = ::_Fork();
        if (pid == 0) {
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            char* const argv[] = {g_symbolizerPath, nullptr};
            ::execve(g_symbolizerPath, argv, environ);
            ::_exit(127);
        }
        ok = pid > 0 && waitWithLimit(pid) == 0;
    }
    std::size_t used = 0;
    if (ok) {
        for (;;) {
            const ssize_t n =
                ::pread(out, g_symbolizerOutput + used, kSymbolizerOutputCapacity - 1 - used,
                        static_cast<off_t>(used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
            if (used == kSymbolizerOutputCapacity - 1)
                break;
        }
    }
    ::close(in);
    ::close(out);
    if (!ok || used == 0)
        return false;

    // One line per frame; a frame without an answer gets its raw line.
    const char* p = g_symbolizerOutput;
    const char* end = g_symbolizerOutput + used;
    for (int i = 0; i < count; ++i) {
        if (p >= end) {
            rawLine(frames[i], maps, mapLength, lines[i], lineSize);
            continue;
        }
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        PlatCrashText text(lines[i], static_cast<std::size_t>(lineSize));
        for (const char* c = p; c < lineEnd; ++c)
            if (*c != '\r')
                text.add(*c);
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return true;
}

// The helper beside the program file, else the build tree's.
void chooseDefaultSymbolizer() {
    if (g_symbolizerChosen)
        return;
    g_symbolizerChosen = true;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        if (char* slash = std::strrchr(self, '/')) {
            slash[1] = '\0';
            PlatCrashText path(g_symbolizerPath, sizeof g_symbolizerPath);
            path.add(self).add("CERSymbolize");
            if (!path.truncated() && platCrashIsExecutable(g_symbolizerPath))
                return;
        }
    }
#ifdef PLAT_CER_SYMBOLIZE_BUILD_PATH
    if (platCrashIsExecutable(PLAT_CER_SYMBOLIZE_BUILD_PATH) &&
        copyPath(g_symbolizerPath, sizeof g_symbolizerPath, PLAT_CER_SYMBOLIZE_BUILD_PATH))
        return;
#endif
    g_symbolizerPath[0] = '\0';
}

} // namespace

namespace platCrash {

void prepareStackWalk() {
    unw_set_caching_policy(unw_local_addr_space, UNW_CACHE_NONE);
    // The first walk sets up the unwinder's own state; do it now.
    uint64_t frames[4];
    platCrashCaptureStack(nullptr, frames, 4);

    chooseDefaultSymbolizer();
}

} // namespace platCrash

void platCrashSetSymbolizerPath(const char* path) {
    if (!copyPath(g_symbolizerPath, sizeof g_symbolizerPath, path))
        g_symbolizerPath[0] = '\0';
    g_symbolizerChosen = true;
}

const char* platCrashSymbolizerPath() {
    chooseDefaultSymbolizer();
    return g_symbolizerPath;
}

int platCrashCaptureStack(const EXCEPTION_POINTERS* exception, uint64_t* frames, int max) {
    if (!frames || max <= 0)
        return 0;
    unw_cursor_t cursor;
    int skip = 0;
    if (exception && exception->ContextRecord) {
        std::memcpy(&g_context, exception->ContextRecord, sizeof g_context);
        if (unw_init_local2(&cursor, &g_context, UNW_INIT_SIGNAL_FRAME) != 0)
            return 0;
    } else {
        // Start at the caller: this function's own frame is not reported.
        if (unw_getcontext(&g_context) != 0 || unw_init_local(&cursor, &g_context) != 0)
            return 0;
        skip = 1;
    }
    int count = 0;
    for (;;) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        if (skip > 0)
            --skip;
        else
            frames[count++] = ip;
        if (count == max || unw_step(&cursor) <= 0)
            break;
    }
    return count;
}

bool platCrashWriteDump(const char* path, const EXCEPTION_POINTERS* exception) {
    const int fd = platCrashCreateFile(path);
    if (fd < 0)
        return false;
    bool ok = platCrash::writeDumpHeader(fd);

    const EXCEPTION_RECORD* record = exception ? exception->ExceptionRecord : nullptr;
    const ucontext_t* context =
        exception ? static_cast<const ucontext_t*>(exception->ContextRecord) : nullptr;
    if (record) {
        char payload[platCrashDump::kSignalPayloadSize] = {};
        const int32_t sig = record->signalNumber;
        const int32_t code = record->signalCode;
        const uint64_t fault = reinterpret_cast<uintptr_t>(record->faultAddress);
        const uint64_t pc = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        const uint32_t tid = static_cast<uint32_t>(record->threadId);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        std::memcpy(payload, &sig, 4);
        std::memcpy(payload + 4, &code, 4);
        std::memcpy(payload + 8, &fault, 8);
        std::memcpy(payload + 16, &pc, 8);
        std::memcpy(payload + 24, &pid, 4);
        std::memcpy(payload + 28, &tid, 4);
        std::memcpy(payload + 32, &ns, 8);
        ok = ok &&
             platCrash::writeRecordHeader(fd, platCrashDump::SignalRecord, 0, sizeof payload) &&
             platCrashWrite(fd, payload, sizeof payload);
    }

    uint64_t stackPointer = 0;
#if defined(__x86_64__)
    if (context) {
        const uint32_t head[2] = {platCrashDump::kMachineX86_64, static_cast<uint32_t>(NGREG)};
        uint64_t registers[NGREG];
        for (int i = 0; i < NGREG; ++i)
            registers[i] = static_cast<uint64_t>(context->uc_mcontext.gregs[i]);
        stackPointer = registers[REG_RSP];
        ok = ok &&
             platCrash::writeRecordHeader(fd, platCrashDump::RegistersRecord, 0,
                                          sizeof head + sizeof registers) &&
             platCrashWrite(fd, head, sizeof head) &&
             platCrashWrite(fd, registers, sizeof registers);
    }
#endif

    const int frameCount = platCrashCaptureStack(exception, g_dumpFrames, kPlatCrashMaxFrames);
    ok = ok && platCrash::writeFramesRecord(fd, g_dumpFrames, frameCount);

    std::size_t mapLength = 0;
    bool mapTruncated = false;
    const char* maps = platCrash::readModuleMap(&mapLength, &mapTruncated);
    ok = ok && platCrash::writeModuleMapRecord(fd, maps, mapLength, mapTruncated);

    // The words from the stack pointer up to the end of its mapping. A stack
    // pointer outside every mapping (an overflow into the guard page) gives
    // no words rather than a second fault.
    if (stackPointer != 0) {
        platCrash::MapEntry entry;
        const uint64_t sp = stackPointer & ~uint64_t(7);
        uint64_t count = 0;
        if (platCrash::findMapping(maps, mapLength, sp, entry)) {
            count = (entry.end - sp) / 8;
            if (count > kMaxStackWords)
                count = kMaxStackWords;
            copyWords(g_stackWords, sp, static_cast<std::size_t>(count));
        }
        const uint64_t head[2] = {stackPointer, count};
        ok = ok &&
             platCrash::writeRecordHeader(fd, platCrashDump::StackRecord,
                                          count == kMaxStackWords ? platCrashDump::kTruncatedFlag
                                                                  : 0,
                                          sizeof head + count * 8) &&
             platCrashWrite(fd, head, sizeof head) && platCrashWrite(fd, g_stackWords, count * 8);
    }

    platCrashClose(fd);
    return ok;
}

void platCrashDescribeFrames(const uint64_t* frames, int count, char* const* lines, int lineSize) {
    if (!frames || !lines || count <= 0 || lineSize <= 0)
        return;
    std::size_t mapLength = 0;
    bool mapTruncated = false;
    const char* maps = platCrash::readModuleMap(&mapLength, &mapTruncated);
    if (g_symbolizerPath[0] &&
        runSymbolizer(frames, count, maps, mapLength, mapTruncated, lines, lineSize))
        return;
    for (int i = 0; i < count; ++i)
        rawLine(frames[i], maps, mapLength, lines[i], lineSize);
}
