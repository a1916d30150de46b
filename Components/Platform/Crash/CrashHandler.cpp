// Fatal signals to the unhandled-exception filter.
#include "Components/Platform/Crash/Crash.h"

#include "Components/Platform/Crash/CrashPrivate.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A signal's position here is also its slot in g_previous.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kAltStackSize = 1 << 20;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// The dispositions in force before the handlers were installed.
struct sigaction g_previous[kSignalCount];
// True while the handlers are in place. Installing twice would store onFatalSignal itself in
// g_previous, and passToPrevious would then call it again.
bool g_installed = false;
// Kernel id of the thread that is reporting a crash (0 while none is).
std::atomic<int> g_reportingThread{0};

// An alternate signal stack belongs to a single thread, so the flag is kept per thread.
thread_local bool t_hasAltStack = false;

int signalIndex(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return -1;
}

DWORD exceptionCode(int sig, int code) {
    switch (sig) {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        // SIGFPE also covers integer faults, which si_code tells apart; other codes count as an
        // invalid floating-point operation.
        if (code == FPE_INTDIV)
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        if (code == FPE_INTOVF)
            return EXCEPTION_INT_OVERFLOW;
        return EXCEPTION_FLT_INVALID_OPERATION;
    default:
        return STATUS_FATAL_APP_EXIT;
    }
}

void* instructionPointer(const void* context) {
#if defined(__x86_64__)
    if (context)
        return reinterpret_cast<void*>(
            static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    return nullptr;
}

// Ends the process by the signal with its default disposition.
void endBySignal(int sig) {
    // The signal is blocked while its handler runs, so without the unblocking below raise would
    // only leave it pending; without the reset it would enter onFatalSignal again.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    // A signal whose default is to go on (none of ours) lands here; a fault
    // re-executes its instruction on return and ends the process then.
}

// SA_SIGINFO decides which of the two handler members is valid. A previous SIG_DFL or SIG_IGN ends
// the process by the signal.
void passToPrevious(int sig, siginfo_t* info, void* context) {
    const int i = signalIndex(sig);
    const struct sigaction& previous = g_previous[i];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    endBySignal(sig);
}

// Claims the report through g_reportingThread, describes the signal as an exception record, asks
// the filter and acts on its answer. The record lives on this handler's stack, so a filter must
// not keep pointers to it.
void onFatalSignal(int sig, siginfo_t* info, void* context) {
    const int errnoOnEntry = errno;
    const int self = platCrash::currentThreadId();
    int expected = 0;
    // On failure the exchange writes the current holder into expected, which tells a nested signal
    // on this thread from a crash on another one.
    if (!g_reportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fatal signal raised by the report itself: no second report.
            endBySignal(sig);
            return;
        }
        // Another thread is reporting and will end the process.
        for (;;)
            ::pause();
    }

    EXCEPTION_RECORD record{};
    record.ExceptionCode = exceptionCode(sig, info ? info->si_code : 0);
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = instructionPointer(context);
    record.signalNumber = sig;
    record.signalCode = info ? info->si_code : 0;
    record.faultAddress = info ? info->si_addr : nullptr;
    record.threadId = self;
    EXCEPTION_POINTERS pointers{&record, context};

    LONG answer = EXCEPTION_CONTINUE_SEARCH;
    if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load())
        answer = filter(&pointers);
    // Without a filter the answer is still EXCEPTION_CONTINUE_SEARCH, so the signal goes to the
    // disposition that was in force before.
    if (answer == EXCEPTION_EXECUTE_HANDLER) {
        endBySignal(sig);
    } else {
        passToPrevious(sig, info, context);
    }
    // Reached when a previous handler returns: a later fatal signal can then be reported again,
    // and the interrupted code finds its errno unchanged.
    g_reportingThread.store(0);
    errno = errnoOnEntry;
}

void installHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack where the thread has one; after a stack
    // overflow the normal stack has no room for its frame.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

void restoreHandlers() {
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
    // Only a change between no filter and some filter touches the dispositions; swapping filters
    // just exchanges the pointer. The stack walk is readied before the handlers go in because its
    // set-up is not signal-safe. The alternate stack made here serves the calling thread only.
    if (filter && !g_installed) {
        platCrashPrepareThread();
        platCrash::prepareStackWalk();
        installHandlers();
        g_installed = true;
    } else if (!filter && g_installed) {
        restoreHandlers();
        g_installed = false;
    }
    return previous;
}

bool platCrashPrepareThread() {
    if (t_hasAltStack)
        return true;
    const long page = ::sysconf(_SC_PAGESIZE);
    // The guard is added to the mapping, so the usable part stays 1 MiB: with 4 KiB pages, 4096 +
    // 1048576 = 1052672 bytes.
    const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
    void* base = ::mmap(nullptr, kAltStackSize + guard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED)
        return false;
    // The lowest page stays inaccessible, so an overflow of the handler's
    // own stack faults instead of writing into a neighbour.
    ::mprotect(base, guard, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(base) + guard;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(base, kAltStackSize + guard);
        return false;
    }
    // Set only after success, so a failed call can be repeated.
    t_hasAltStack = true;
    return true;
}
