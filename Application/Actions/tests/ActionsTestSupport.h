#pragma once

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktMessagePump.h"
#include "Application/Actions/ktPersistentAction.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Utility/ktString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

/// Helpers of the actions tests: a clock that only moves when told, a pump
/// that moves it, actions that log what happens to them, and fixtures that
/// put the process-wide manager and hook tables back after each test.
namespace actionstest {

/// The stopwatch counter of the tests, in nanoseconds.
inline int64_t& fakeNanoseconds() {
    static int64_t now = 0;
    return now;
}

inline int64_t fakeCounter() {
    return fakeNanoseconds();
}

inline void advanceSeconds(double seconds) {
    fakeNanoseconds() += static_cast<int64_t>(seconds * 1e9);
}

inline double fakeSeconds() {
    return static_cast<double>(fakeNanoseconds()) / 1e9;
}

/// Moves the fake clock by a fixed step at every pump.
class StepPump : public ktMessagePump {
public:
    explicit StepPump(double step) : step_(step) {}
    void pump() override {
        ++pumps;
        advanceSeconds(step_);
        if (onPump)
            onPump();
    }
    int pumps = 0;
    void (*onPump)() = nullptr;

private:
    double step_;
};

/// What the logging actions report, in order.
struct Log {
    struct Entry {
        std::string what; // "perform <name>", "delete <name>", "handle <name>"
        double at;        // the fake clock when it happened, in seconds
    };
    std::vector<Entry> entries;
    int count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.what == what ? 1 : 0;
        return n;
    }
    double timeOf(const std::string& what) const {
        for (const Entry& e : entries)
            if (e.what == what)
                return e.at;
        return -1.0;
    }
};

inline Log& log() {
    static Log instance;
    return instance;
}

inline void note(const std::string& what) {
    log().entries.push_back({what, fakeSeconds()});
}

/// A simple action with a tag; `perform` notes itself, may take time on the
/// fake clock and answers `result`.
class LoggingAction : public ktAction {
public:
    explicit LoggingAction(std::string tag, bool result = true, double takes = 0.0)
        : tag_(std::move(tag)), result_(result), takes_(takes) {}
    ~LoggingAction() override { note("delete " + tag_); }
    bool perform() override {
        note("perform " + tag_);
        advanceSeconds(takes_);
        return result_;
    }
    const char* getName() const override { return "TestSimple"; }
    const std::string& tag() const { return tag_; }

private:
    std::string tag_;
    bool result_;
    double takes_;
};

/// A persistent action that notes each event it applies.
class LoggingStroke : public ktPersistentAction {
public:
    explicit LoggingStroke(std::string tag, bool addToPending = true)
        : ktPersistentAction(addToPending), tag_(std::move(tag)) {}
    ~LoggingStroke() override { note("delete " + tag_); }
    void handleEvent(ktActionEvent*) override { note("handle " + tag_); }
    ktPersistentAction* newInstance() override { return new LoggingStroke(tag_ + "'", false); }
    const char* getName() const override { return "TestStroke"; }

private:
    std::string tag_;
};

/// Puts the fake clock in place, moved by the pump.
inline void startFakeClock(ktMessagePump& pump) {
    fakeNanoseconds() = 1000000000;
    ktOS::setCounterForTesting(&fakeCounter);
    ktMessagePump::install(&pump);
}

/// Leaves the manager as a fresh one (nothing recorded, not recording,
/// speed 1, nothing held) and takes the fake clock away.
inline void resetManagerAndClock() {
    ktActionManager& manager = ktActionManager::instance();
    if (manager.isRecording())
        manager.stopRecording();
    manager.clearRecording();
    if (ktPersistentAction* current = manager.currentPersistentAction())
        manager.forget(current);
    manager.setSpeed(1.0f);
    manager.setHoldPlayback(false);
    manager.setDuration(0.0f);
    ktMessagePump::install(nullptr);
    ktOS::setCounterForTesting(nullptr);
}

/// Runs the test with the fake clock and a step pump, and leaves the
/// manager as a fresh one: nothing recorded, not recording, speed 1.
class ManagerTest : public testing::Test {
protected:
    void SetUp() override {
        startFakeClock(pump);
        log().entries.clear();
    }
    void TearDown() override {
        resetManagerAndClock();
        log().entries.clear();
    }
    ktActionManager& manager() { return ktActionManager::instance(); }
    StepPump pump{0.001};
};

/// Releases the caller's reference of a dictionary.
struct DictionaryRef {
    explicit DictionaryRef(ktDictionary* d) : dictionary(d) {}
    ~DictionaryRef() {
        if (dictionary)
            dictionary->unref();
    }
    DictionaryRef(const DictionaryRef&) = delete;
    DictionaryRef& operator=(const DictionaryRef&) = delete;
    ktDictionary* operator->() const { return dictionary; }
    ktDictionary* dictionary;
};

/// Puts both hook tables back as they were after the test.
class HookScope {
public:
    HookScope() : actions_(actionHooks()), paintCore_(paintCoreUndoHooks()) {}
    ~HookScope() {
        actionHooks() = actions_;
        paintCoreUndoHooks() = paintCore_;
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    TpActionHooks actions_;
    TpPaintCoreUndoHooks paintCore_;
};

/// Points TMPDIR at a fresh folder for the test, so that the program's
/// private temporary folder is the test's own; removed afterwards.
class TemporaryFolderScope {
public:
    explicit TemporaryFolderScope(const std::string& name) {
        folder_ =
            std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const char* previous = std::getenv("TMPDIR");
        hadPrevious_ = previous != nullptr;
        if (previous)
            previous_ = previous;
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    ~TemporaryFolderScope() {
        if (hadPrevious_)
            ::setenv("TMPDIR", previous_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    /// The folder TMPDIR names.
    const std::filesystem::path& folder() const { return folder_; }
    /// The program's private temporary folder inside it.
    std::filesystem::path privateFolder() const {
        return folder_ / ("quillmere-" + std::to_string(::geteuid()));
    }

private:
    std::filesystem::path folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

inline ktString::IString text(const std::string& s) {
    return ktString::IString(s.c_str(), ktString::UTF8);
}

inline std::string utf8(const ktString::IString& s) {
    return s.asUTF8();
}

} // namespace actionstest
