/*
 * Finds programs and starts them with posix_spawn, each child leading a process group whose id is
 * its own pid. Both start and run first collect earlier children that have ended, then go through
 * spawn, which passes on any lookup error from findExecutable. After that, start just remembers
 * the pid for later collection, while run waits, kills the group and reaps the child, in that
 * order.
 */
#include "Components/Base/OS/ktOSProcessManagerPrivate.h"

#include "Components/Base/OS/ktOSPosixPrivate.h"
#include "Components/Base/OS/ktOSSystemError.h"
#include "Components/Base/Utility/ktTextSplit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so a child sees the parent's environment as it stands when the child is
// started.
extern char** environ;

using ktString::CString;
using ktString::IString;
using ktUtil::Error;

namespace ktOS {

namespace {

using Command = ktIStringArray;

bool isExecutableFile(const IString& path) {
    struct stat st;
    const char* native = posix::native(path);
    // Folders usually carry execute permission too, so the regular-file test is needed beside
    // access.
    return ::stat(native, &st) == 0 && S_ISREG(st.st_mode) && ::access(native, X_OK) == 0;
}

// The name itself, else the name with ".exe"; empty when neither is an
// executable file.
IString executableCandidate(const IString& path) {
    if (isExecutableFile(path))
        return path;
    const IString withExtension = path + IString(u".exe");
    if (isExecutableFile(withExtension))
        return withExtension;
    return IString();
}

Error notFound(const IString& name) {
    return Error(3, "%S: program not found.", name.asWChar());
}

// Spawn attributes and file actions, released on every path out.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same attributes and actions twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

class ProcessManagerPosixImpl : public ProcessManagerImpl {
public:
    Error start(const Command& command, const Filename& workingDirectory) override {
        reapStarted();
        ProcessResult result = spawn(command, workingDirectory);
        // A failed start has the handle -1, which must stay out of the list: waitpid takes -1 as
        // any child and could collect one that is not meant.
        if (result.hasProcess())
            started_.push_back(static_cast<pid_t>(result.handle));
        return result.error;
    }

    ExitResult run(const Command& command, const Filename& workingDirectory) override {
        reapStarted();
        ExitResult result;
        ProcessResult spawned = spawn(command, workingDirectory);
        if (!spawned.hasProcess()) {
            result.error = spawned.error;
            return result;
        }
        const pid_t pid = static_cast<pid_t>(spawned.handle);

        // Wait for the end without reaping the child, so that its id (which
        // is also its process group's id) cannot be reused while the group
        // is killed.
        siginfo_t info{};
        int waited;
        // A signal handled by this process can interrupt the wait; that is no failure, so the wait
        // starts again.
        do {
            waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        } while (waited != 0 && errno == EINTR);
        if (waited != 0) {
            // The error text is taken before kill and waitpid, which may change errno.
            result.error = Error(1, "WaitforSingleObject() failed: %S", lastErrorText().asWChar());
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return result;
        }
        // Whatever the child started and left running dies with the group.
        ::kill(-pid, SIGKILL);

        // The child has already ended, so the kill above does not alter its status, and this call
        // collects it without a long wait.
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        if (reaped != pid) {
            result.error = Error(1, "GetExitCodeProcess() failed: %S", lastErrorText().asWChar());
            return result;
        }
        // A child that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 128 + 9 = 137.
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.exitCode = 128 + WTERMSIG(status);
        return result;
    }

    ExecutableResult findExecutable(const Command& command) override {
        ExecutableResult result;
        if (command.empty()) {
            result.error = Error(2, "no executable specified");
            return result;
        }
        const IString& name = command[0];
        if (!Filename(name).directory().isEmpty()) {
            result.path = executableCandidate(name);
            if (result.path.isEmpty())
                result.error = notFound(name);
            return result;
        }

        const char* variable = std::getenv("PATH");
        if (!variable || !*variable) {
            result.error = Error(3, "PATH environment variable not set.");
            return result;
        }
        const ktIStringArray directories =
            ktUtil::split(posix::fromNative(variable), pathListSeparator(), true);
        // Reached when PATH holds nothing but separators, such as ":"; an unset or zero-length
        // variable was turned away above.
        if (directories.empty()) {
            result.error = Error(3, "PATH environment variable is empty.");
            return result;
        }
        // Directory order counts before the extension: with /a:/b, /a/run.exe is chosen over
        // /b/run.
        for (const IString& directory : directories) {
            result.path = executableCandidate(joinPath(directory, name));
            if (!result.path.isEmpty())
                return result;
        }
        result.error = notFound(name);
        return result;
    }

    ProcessResult spawn(const Command& command, const Filename& workingDirectory) override {
        ProcessResult result;
        ExecutableResult executable = findExecutable(command);
        if (executable.error.isError()) {
            result.error = executable.error;
            return result;
        }

        // The argument vector as it is: the program's path, then the
        // arguments, each one exactly one argument of the child.
        std::vector<CString> texts;
        texts.reserve(static_cast<std::size_t>(command.size()));
        // The found path replaces element 0: the command run -v, found in /usr/bin, becomes
        // /usr/bin/run -v.
        texts.emplace_back(posix::native(executable.path));
        for (int32_t i = 1; i < command.size(); ++i)
            texts.emplace_back(posix::native(command[i]));
        // These pointers lead into texts, so they are taken only once that vector is complete, and
        // it must stay unchanged until posix_spawn returns.
        std::vector<char*> argv;
        for (CString& text : texts)
            argv.push_back(const_cast<char*>(text.asChar()));
        argv.push_back(nullptr);

        SpawnSetup setup;
        sigset_t signals;
        // An empty mask lets the child start with no signal blocked; otherwise it would inherit
        // the calling thread's mask.
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&setup.attributes, &signals);
        // Signals the parent ignores (SIGPIPE, typically) go back to their
        // defaults in the child.
        sigfillset(&signals);
        // The system does not let the action of these two signals be changed, so they are left out
        // of the set.
        sigdelset(&signals, SIGKILL);
        sigdelset(&signals, SIGSTOP);
        posix_spawnattr_setsigdefault(&setup.attributes, &signals);
        // Group 0 means a new group with the child's own pid as its id; the kill(-pid) calls in
        // run rely on this.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        // The values set above take effect only with their flags.
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF);
        // Each open lands on the given descriptor number and so replaces the inherited stream.
        if (!inheritStdHandles_) {
            posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
        }
        const CString directory(posix::native(workingDirectory.string()));
        if (!workingDirectory.isEmpty())
            posix_spawn_file_actions_addchdir_np(&setup.actions, directory.asChar());

        pid_t pid = 0;
        const int failure =
            posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
        // posix_spawn returns the error number and need not set errno, so the text is made from
        // the returned value.
        if (failure != 0) {
            result.error =
                Error(1, "CreateProcess() failed: %S", systemErrorText(failure).asWChar());
            return result;
        }
        result.handle = pid;
        return result;
    }

private:
    // Children started to run on by themselves are collected once they have
    // ended, so that they do not linger as zombies.
    void reapStarted() {
        // waitpid with WNOHANG gives 0 for a child that is still running. One just collected, or
        // one that cannot be waited for, is dropped, so its pid is not used again after the system
        // may have reused it.
        std::vector<pid_t> running;
        for (pid_t pid : started_)
            if (::waitpid(pid, nullptr, WNOHANG) == 0)
                running.push_back(pid);
        started_.swap(running);
    }

    // Holds children from start alone. A child of run never enters, so reapStarted cannot take the
    // status that run needs.
    std::vector<pid_t> started_;
};

} // namespace

ProcessManagerImpl* createPlatformProcessManager() {
    return new ProcessManagerPosixImpl;
}

} // namespace ktOS
