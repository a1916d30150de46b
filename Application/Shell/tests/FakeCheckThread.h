#pragma once

// A check thread of the update check that runs nothing: the test sets its
// state, its finished flag and its product table, and reads the log of the
// calls it received.

#include "Application/Shell/TpAutoUpdate.h"

#include <map>
#include <string>
#include <vector>

namespace ShellServicesTest {

using ktString::IString;

// A check thread that runs nothing: its state and table are set by the test.
class FakeThread : public TpAutoUpdate::CheckThread {
public:
    explicit FakeThread(std::vector<std::string>* log) : log_(log) {}
    ~FakeThread() override { log_->push_back("deleted"); }
    bool start() override {
        log_->push_back("start");
        return true;
    }
    void wait() override { log_->push_back("wait"); }
    bool setRetry(bool retry) override {
        log_->push_back(retry ? "retry" : "once");
        return false;
    }
    void requestStop() override {
        log_->push_back("stop");
        if (!finished)
            stateValue = StopRequested;
    }
    void setState(int s) override { stateValue = s; }
    int state() const override { return stateValue; }
    bool isFinished() const override { return finished; }
    bool hasProductEntry() const override { return findEntry(IString(u"QuillmereNuvexEdition")); }
    const TpUpdatePlatformInfo* findEntry(const IString& product) const override {
        auto it = entries.find(IString(product).toLower());
        return it == entries.end() ? nullptr : &it->second.windows;
    }
    void addEntry(const IString (&texts)[TpUpdateEntry::kTextCount]) override {
        if (texts[0].isEmpty())
            return;
        entries[IString(texts[0]).toLower()].assign(texts);
    }

    int stateValue = Checking;
    bool finished = false;
    std::map<IString, TpUpdateEntry> entries;

private:
    std::vector<std::string>* log_;
};

} // namespace ShellServicesTest
