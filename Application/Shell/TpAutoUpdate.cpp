/*
 * Compares the version an update document offers with the running build and with the version kept
 * in the user preferences, and prompts the user to download a newer one. startCheck makes a thread
 * through the installed factory; once it has fetched, recordCheckResult, runManualCheck and
 * notifyIfNewer read its product entry. The five preference values are shared under one mutex,
 * which is not recursive, so it is released before a dialog opens or another locking method is
 * called.
 */
#include "Application/Shell/TpAutoUpdate.h"

#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>
#include <atomic>
#include <memory>

using ktString::IString;

namespace {

TpAutoUpdate::CheckThreadFactory gFactory = nullptr;
std::atomic<int32_t> gCheckTimeLimitMs{TpAutoUpdate::kDefaultCheckTimeLimitMs};
TpAutoUpdate* gExisting = nullptr;
std::mutex* gPreferencesLock = nullptr;

std::mutex& ownLock() {
    static std::mutex lock;
    return lock;
}

IString localized(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

bool isDigits(const IString& text) {
    for (uint32_t i = 0; i < text.length(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// The component's value; digits beyond what an int holds stay at the
// largest int, so a huge component still counts as large.
int32_t componentValue(const IString& digits) {
    int64_t value = 0;
    for (uint32_t i = 0; i < digits.length(); ++i) {
        // value is at most INT32_MAX before this step, so ten times it plus a digit fits in 64
        // bits; 3000000000 passes the limit at its tenth digit and gives INT32_MAX.
        value = value * 10 + (digits[i] - u'0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(value);
}

} // namespace

TpAutoUpdate::CheckThread::~CheckThread() = default;

void TpAutoUpdate::setCheckThreadFactory(CheckThreadFactory factory) {
    gFactory = factory;
}

// Borrows the mutex; null goes back to the built-in one. Two mutexes would not exclude each other,
// so set it before threads share the preferences.
void TpAutoUpdate::setPreferencesLock(std::mutex* lock) {
    gPreferencesLock = lock;
}

std::mutex& TpAutoUpdate::preferencesLock() const {
    return gPreferencesLock ? *gPreferencesLock : ownLock();
}

TpAutoUpdate* TpAutoUpdate::existing() {
    return gExisting;
}

void TpAutoUpdate::setCheckTimeLimitMs(int32_t milliseconds) {
    gCheckTimeLimitMs = std::max(milliseconds, 1);
}

int32_t TpAutoUpdate::checkTimeLimitMs() {
    return gCheckTimeLimitMs.load();
}

TpAutoUpdate::TpAutoUpdate() {
    gExisting = this;
    std::lock_guard<std::mutex> lock(preferencesLock());
    notified_ = &userPreferenceBool(u"AutoUpdateNotified", false);
    lastCheckDay_ = &userPreferenceDate(u"AutoUpdateLastCheckDay", ktDateTime(2012, 1, 1, 0, 0, 0));
    newerVersion_ = &userPreferenceString(u"AutoUpdateNewerVersion", IString());
    newerVersionDisplay_ = &userPreferenceString(u"AutoUpdateNewerVersionDisplay", IString());
    downloadPageURL_ = &userPreferenceString(u"AutoUpdateDownloadPageURL", IString());
}

TpAutoUpdate::~TpAutoUpdate() {
    // A running thread would call back into this object: it ends first.
    stopChecks();
    if (gExisting == this)
        gExisting = nullptr;
}

void TpAutoUpdate::startCheck() {
    stopChecks();
    if (!gFactory)
        return;
    thread_ = gFactory(this);
    if (!thread_)
        return;
    thread_->setRetry(retry_);
    if (!thread_->start()) {
        // A thread that fails to start is dropped, so a non-null thread_ here means one that was
        // started.
        delete thread_;
        thread_ = nullptr;
    }
}

void TpAutoUpdate::stopChecks() {
    if (!thread_)
        return;
    // The request comes before the wait, which would otherwise last until the check ended by
    // itself; deletion follows only after the wait.
    thread_->requestStop();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void TpAutoUpdate::openDownloadPage() {
    IString page;
    {
        std::lock_guard<std::mutex> lock(preferencesLock());
        page = *downloadPageURL_;
    }
    // Only web pages reach the browser (the web object refuses the rest).
    std::unique_ptr<ktWinWeb> web(ktWeb::create(page));
    if (web)
        (void)web->openInBrowser();
}

void TpAutoUpdate::recordCheckResult() {
    if (!thread_ || !thread_->isFetched())
        return;
    std::lock_guard<std::mutex> lock(preferencesLock());
    // Stamped before the entry is looked up, so a fetched document that does not list the product
    // still counts as a check.
    lastCheckDay_->now();
    const TpUpdatePlatformInfo* entry = thread_->findEntry(IString(kProductName));
    if (!entry)
        return;
    // Until the user has been notified, the entry replaces the stored one without comparison.
    // Afterwards only a greater version does: with 2.1 stored, another 2.1 changes nothing, while
    // 2.2 is stored and clears notified_.
    bool newer = !*notified_;
    if (!newer) {
        std::vector<int32_t> stored, offered;
        (void)parseVersion(*newerVersion_, stored);
        newer = parseVersion(entry->value, offered) && versionGreater(offered, stored);
    }
    if (newer) {
        *notified_ = false;
        *newerVersion_ = entry->value;
        *newerVersionDisplay_ = entry->display;
        *downloadPageURL_ = entry->downloadPageURL;
    }
}

void TpAutoUpdate::runManualCheck() {
    retry_ = true;
    runProgressDialog();
    if (!thread_)
        return;
    if (thread_->isTimedOut()) {
        showInformation(localized(u"Failed to check updates!"),
                        localized(u"Can't connect to the update server currently. Please try "
                                  u"again later."));
        return;
    }
    if (!thread_->isFetched() || !thread_->hasProductEntry())
        return; // cancelled, or the document does not list the program
    const TpUpdatePlatformInfo* entry = thread_->findEntry(IString(kProductName));
    if (!entry)
        return;
    const bool newer = isNewerThanBuild(entry->value);
    {
        // The user learns the result right here, so notified_ is set even when nothing newer was
        // found; recordCheckResult then reacts only to a version above the stored one.
        std::lock_guard<std::mutex> lock(preferencesLock());
        lastCheckDay_->now();
        *notified_ = true;
        if (newer) {
            *newerVersion_ = entry->value;
            *downloadPageURL_ = entry->downloadPageURL;
            *newerVersionDisplay_ = entry->display;
        }
    }
    if (newer)
        promptForDownload(entry->display);
    else
        showInformation(localized(u"You are up to date!"),
                        localized(u"You are currently running the newest version of Quillmere!"));
}

void TpAutoUpdate::notifyIfNewer() {
    if (!thread_ || !thread_->isFinished() || !thread_->hasProductEntry())
        return;
    const TpUpdatePlatformInfo* entry = thread_->findEntry(IString(kProductName));
    if (!entry || !isNewerThanBuild(entry->value))
        return;
    {
        // openDownloadPage reads the address from the preference, so it is stored before the
        // prompt. The block ends first because promptForDownload takes the same lock.
        std::lock_guard<std::mutex> lock(preferencesLock());
        *downloadPageURL_ = entry->downloadPageURL;
    }
    promptForDownload(entry->display);
}

void TpAutoUpdate::promptForDownload(const IString& display) {
    IString message;
    message.format(localized(u"A newer version of %S %S is available. Do you want to download it "
                             u"now?"),
                   u"Quillmere Nuvex Edition", display.asWChar());
    runDownloadPrompt(message);
    // Set whatever the user answered, and locked only now so that the open dialog does not block
    // other users of the preferences.
    std::lock_guard<std::mutex> lock(preferencesLock());
    *notified_ = true;
}

void TpAutoUpdate::showInformation(const IString& message, const IString& detail) {
    (void)showMessageBox(message, detail, ktMessageBox::IconInformation, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

// Splits at dots and skips empty components, so "1..2" gives {1, 2}. Fails on text without a
// component or with a non-digit in one; out may then still hold the earlier components, as {1} for
// "1.x".
bool TpAutoUpdate::parseVersion(const IString& text, std::vector<int32_t>& out) {
    out.clear();
    uint32_t start = 0;
    while (start < text.length()) {
        uint32_t dot = text.find(u'.', start);
        if (dot == IString::npos)
            dot = text.length();
        const IString component = text.substr(start, dot - start);
        if (!component.isEmpty()) {
            if (!isDigits(component))
                return false;
            out.push_back(componentValue(component));
        }
        start = dot + 1;
    }
    return !out.empty();
}

// Compares from the left, and the first difference decides; components that b lacks count as zero.
// So {1, 2, 0} is not greater than {1, 2}, but {1, 2, 1} is.
bool TpAutoUpdate::versionGreater(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size()) {
            if (a[i] > 0)
                return true;
            continue;
        }
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

bool TpAutoUpdate::isNewerThanBuild(const IString& version) {
    static const std::vector<int32_t> build = [] {
        std::vector<int32_t> parts;
        (void)parseVersion(IString(kBuildVersion), parts);
        return parts;
    }();
    std::vector<int32_t> parts;
    return parseVersion(version, parts) && versionGreater(parts, build);
}

TpAutoUpdate::Record TpAutoUpdate::record() const {
    // One lock covers the five reads, so the copy cannot mix values from before and after a locked
    // update.
    std::lock_guard<std::mutex> lock(preferencesLock());
    Record r;
    r.notified = *notified_;
    r.lastCheckDay = *lastCheckDay_;
    r.newerVersion = *newerVersion_;
    r.newerVersionDisplay = *newerVersionDisplay_;
    r.downloadPageURL = *downloadPageURL_;
    return r;
}
