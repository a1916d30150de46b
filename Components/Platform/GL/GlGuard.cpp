// Guarded GL calls: a fault inside the driver answers failure instead of
// ending the process. While a guard is armed, our handler takes SIGSEGV and
// SIGBUS; a fault on a thread without an armed guard goes on to the handler
// that was there before (the crash-report client's, say).
#include "Components/Platform/GL/Wgl.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

bool platGlMarkRefused();

namespace {

thread_local sigjmp_buf tJump;
thread_local volatile sig_atomic_t tArmed = 0;

std::mutex gInstallMutex;
int gDepth = 0;
struct sigaction gPrevious[2];
const int kSignals[2] = {SIGSEGV, SIGBUS};

void onFault(int signal, siginfo_t* info, void* context) {
    if (tArmed) {
        tArmed = 0;
        siglongjmp(tJump, 1);
    }
    // Not ours: hand the fault to the handler that was there before.
    const struct sigaction& previous = gPrevious[signal == SIGBUS ? 1 : 0];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void install() {
    std::lock_guard lock(gInstallMutex);
    if (gDepth++ > 0)
        return;
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
}

void uninstall() {
    std::lock_guard lock(gInstallMutex);
    if (--gDepth > 0)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
}

} // namespace

bool platGlGuardedCall(void (*call)(void* data), void* data) {
    if (!call || platGlRefused())
        return false;
    install();
    bool returned = false;
    if (sigsetjmp(tJump, 1) == 0) {
        tArmed = 1;
        call(data);
        tArmed = 0;
        returned = true;
    }
    uninstall();
    if (!returned)
        platGlMarkRefused();
    return returned;
}
