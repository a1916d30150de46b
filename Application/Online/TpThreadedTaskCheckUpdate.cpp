#include "Application/Online/TpThreadedTaskCheckUpdate.h"

#include "Application/Shell/TpAutoUpdateContentHandler.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using ktString::CString;
using ktString::IString;

namespace {

constexpr std::chrono::milliseconds kRetryPause{100};

IString lowered(const IString& name) {
    IString key = name;
    return key.toLower();
}

} // namespace

TpAutoUpdate::CheckThread* TpThreadedTaskCheckUpdate::create(TpAutoUpdate* owner) {
    return new TpThreadedTaskCheckUpdate(owner);
}

TpThreadedTaskCheckUpdate::TpThreadedTaskCheckUpdate(TpAutoUpdate* owner) : owner_(owner) {
    // The address is taken here, on the thread that owns the web links.
    const bool test = std::getenv("CheckUpdates_Test") != nullptr;
    endpoint_ =
        TpWinWeb::instance()->defaultLink(IString(test ? kTestEndpointLink : kEndpointLink));
}

TpThreadedTaskCheckUpdate::~TpThreadedTaskCheckUpdate() {
    worker_.end();
    clearEntries();
}

bool TpThreadedTaskCheckUpdate::start() {
    return !ktUtil::ThreadPool::background().startWorker(worker_).isError();
}

void TpThreadedTaskCheckUpdate::wait() {
    worker_.wait();
}

void TpThreadedTaskCheckUpdate::threadMain() {
    reset();
    run();
}

void TpThreadedTaskCheckUpdate::reset() {
    finished_ = false;
    hasProductEntry_ = false;
    state_ = Checking;
}

void TpThreadedTaskCheckUpdate::run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(TpAutoUpdate::checkTimeLimitMs());
    std::unique_ptr<ktWinWeb> web(ktWeb::create(endpoint_));
    do {
        const int now = state_.load();
        if (now == StopRequested || now == TimedOut) {
            finished_ = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // A host that never answers is given up on, not waited for.
            state_ = TimedOut;
            finished_ = true;
            break;
        }
        if (web) {
            ktWinWeb::Limits limits = ktWinWeb::limits();
            limits.totalTimeoutMs = static_cast<int32_t>(left);
            limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, limits.totalTimeoutMs);
            web->setRequestLimits(limits);
        }
        CString document;
        if (web && web->readAll(document)) {
            finished_ = true;
            state_ = Fetched;
            if (parse(document) && owner_)
                owner_->checkSucceeded();
            break;
        }
        if (retry_)
            std::this_thread::sleep_for(kRetryPause);
    } while (retry_);
}

bool TpThreadedTaskCheckUpdate::setRetry(bool retry) {
    return retry_.exchange(retry);
}

void TpThreadedTaskCheckUpdate::requestStop() {
    if (!finished_)
        state_ = StopRequested;
}

void TpThreadedTaskCheckUpdate::setState(int state) {
    state_ = state;
}

void TpThreadedTaskCheckUpdate::addEntry(const IString (&texts)[TpUpdateEntry::kTextCount]) {
    if (texts[0].isEmpty())
        return;
    std::unique_ptr<TpUpdateEntry>& slot = entries_[lowered(texts[0])];
    if (!slot)
        slot = std::make_unique<TpUpdateEntry>();
    slot->assign(texts);
}

const TpUpdateEntry* TpThreadedTaskCheckUpdate::entry(const IString& product) const {
    if (product.isEmpty())
        return nullptr;
    auto it = entries_.find(lowered(product));
    return it == entries_.end() ? nullptr : it->second.get();
}

const TpUpdatePlatformInfo* TpThreadedTaskCheckUpdate::findEntry(const IString& product) const {
    const TpUpdateEntry* found = entry(product);
    return found ? &found->windows : nullptr;
}

void TpThreadedTaskCheckUpdate::clearEntries() {
    entries_.clear();
}

bool TpThreadedTaskCheckUpdate::parse(const CString& document) {
    clearEntries();
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    TpAutoUpdateContentHandler handler(this);
    ktXML::SAXErrorHandler errors;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool parsed = reader->parseString(IString(document, ktString::UTF8));
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    hasProductEntry_ = findEntry(IString(TpAutoUpdate::kProductName)) != nullptr;
    return parsed;
}
