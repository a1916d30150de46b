#pragma once

#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpUpdateEntry.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <map>
#include <memory>

/// Reads the maker's update document as a worker of the background thread
/// pool, keeps one entry per product it lists and tells its owner when a
/// parsed document is ready (`TpAutoUpdate::checkSucceeded`, on the
/// worker's thread).
///
/// The document's address is taken when the thread is made: the web link
/// "updateCheck", or "updateCheckTest" when the environment variable
/// "CheckUpdates_Test" is set (to anything). Each read is limited to what
/// is left of the check's time (`TpAutoUpdate::checkTimeLimitMs`, from the
/// start of the thread). With retry on, a failed read is tried again every
/// 100 ms until the document arrives, the owner stops the thread or the
/// time is up (the thread then ends timed out); without, one failed read
/// ends it with no outcome.
///
/// State: 3 checking (when the body starts), 0 the document was read (also
/// when it then fails to parse), 1 a stop was asked for, 2 timed out (the
/// check's time ran out, or the owner's progress dialog gave up).
///
/// Ownership: made, started, stopped (requestStop, wait) and deleted by its
/// owner. Threads: the state, finished and product flags are written whole
/// by either side; the entries are written only by the check thread during
/// a parse and read by the owner from `checkSucceeded` or once finished.
class TpThreadedTaskCheckUpdate : public TpAutoUpdate::CheckThread {
public:
    explicit TpThreadedTaskCheckUpdate(TpAutoUpdate* owner);
    /// Deletes the entries; the owner waits for the thread first (a check
    /// still running is stopped and waited for here).
    ~TpThreadedTaskCheckUpdate() override;

    /// The worker's body: `reset`, then `run`.
    virtual void threadMain();
    virtual void run();
    /// Not finished, no product entry, checking.
    virtual void reset();

    bool start() override;
    void wait() override;
    bool setRetry(bool retry) override;
    void requestStop() override;
    void setState(int state) override;
    int state() const override { return state_.load(); }
    bool isFinished() const override { return finished_.load(); }
    bool hasProductEntry() const override { return hasProductEntry_.load(); }
    const TpUpdatePlatformInfo* findEntry(const ktString::IString& product) const override;
    void addEntry(const ktString::IString (&texts)[TpUpdateEntry::kTextCount]) override;

    /// The whole entry of a product (any letter case), or null.
    const TpUpdateEntry* entry(const ktString::IString& product) const;
    void clearEntries();
    size_t entryCount() const { return entries_.size(); }
    /// Reads the document into the entries (those before a fault stay);
    /// true when it parsed.
    bool parse(const ktString::CString& document);

    const ktString::IString& endpoint() const { return endpoint_; }

    /// The web links that name the two addresses.
    static constexpr char16_t kEndpointLink[] = u"updateCheck";
    static constexpr char16_t kTestEndpointLink[] = u"updateCheckTest";

    /// The factory the program installs (`TpAutoUpdate::setCheckThreadFactory`).
    static TpAutoUpdate::CheckThread* create(TpAutoUpdate* owner);

private:
    std::atomic<bool> finished_{false};
    std::atomic<bool> retry_{false};
    std::atomic<bool> hasProductEntry_{false};
    TpAutoUpdate* owner_;
    std::map<ktString::IString, std::unique_ptr<TpUpdateEntry>> entries_;
    std::atomic<int> state_{Checking};
    ktString::IString endpoint_;
    // Last: it goes first, before what its body reads.
    ktUtil::ThreadPool::FunctionWorker worker_{[this] { threadMain(); }, [this] { requestStop(); }};
};
