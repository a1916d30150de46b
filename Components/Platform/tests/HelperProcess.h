#pragma once

// A second process of the running test program: it runs one test named by
// a filter (a "helper" test that skips unless its environment variable is
// set), with extra environment entries, its standard output read back. The
// tests of instance hand-over, of the clipboard between X clients and of the
// services between processes use it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PlatformTestSupport {

class HelperProcess {
public:
    /// Starts the test `filter` ("Suite.Name") of this program with the
    /// entries of `env` ("NAME=value") added to (or replacing) the
    /// environment. The helper's standard input stays open until `finish`.
    HelperProcess(const std::string& filter, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all = env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("GTEST_", 0) == 0)
                continue;
            bool replaced = false;
            for (const std::string& mine : env)
                replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            if (!replaced)
                all.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& s : all)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string filterArg = "--gtest_filter=" + filter;
        char program[] = "/proc/self/exe";
        char* argv[] = {program, filterArg.data(), nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~HelperProcess() { (void)finish(); }

    bool started() const { return pid_ > 0; }

    /// Reads the helper's output until it holds `text` (true), the output
    /// ends or 30 seconds pass (false).
    bool waitFor(const std::string& text) {
        while (seen_.find(text) == std::string::npos) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            seen_.append(buffer, size_t(n));
        }
        return true;
    }

    /// Closes the helper's input, reads the rest of its output and waits
    /// for it; true when it ended with status 0.
    bool finish() {
        if (pid_ <= 0)
            return false;
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(output_, buffer, sizeof buffer)) > 0)
            seen_.append(buffer, size_t(n));
        ::close(output_);
        int status = 0;
        const bool waited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        ok_ = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return ok_;
    }

    bool succeeded() const { return ok_; }
    const std::string& output() const { return seen_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string seen_;
    bool ok_ = false;
};

/// In a helper: blocks until the parent closes the helper's input.
inline void waitForParent() {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

} // namespace PlatformTestSupport
