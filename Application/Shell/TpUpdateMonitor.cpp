/*
 * Fetches a name=value document, compares its revision with the remembered one and leads the user
 * through the matching dialog. The remembered values live in a persistent map that the constructor
 * loads and save writes back; the members are pointers to its entries. A check stores a newer
 * revision first and then decides from the stored state, so an update left pending earlier is
 * offered even when the document brings nothing new. Platform classes supply the lock, the dialogs
 * and the address.
 */
#include "Application/Shell/TpUpdateMonitor.h"

#include "Application/Shell/TpVersionManager.h"
#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"

#include <memory>

using ktString::CString;
using ktString::IString;

namespace {

// These keys identify the stored values; renaming one makes the value in existing state files go
// unread and its default apply.
constexpr char16_t kRevision[] = u"Latest Revision";
constexpr char16_t kURL[] = u"Latest URL";
constexpr char16_t kRevisionOpened[] = u"Latest Revision Opened";
constexpr char16_t kNextCheck[] = u"Next Automatic Check Date";

// Loading and saving both place the file through here, so they agree on its location.
void placeStateFile(ktUserPreferenceIO& io) {
    (void)io.placeInAppData(ktOS::Filename(TpVersionManager::instance()->dataFolderRelative()));
    io.setFileName(ktOS::Filename(IString(u"updateCheck.xml")));
}

// The monitor's lock for the length of a scope.
template <class Monitor> class Hold {
public:
    // The lock functions come in as member pointers because they are protected: the monitor's own
    // methods may name them, this template may not. The calls still dispatch to the platform's
    // overrides.
    explicit Hold(Monitor& monitor, void (Monitor::*lock)(), void (Monitor::*unlock)())
        : monitor_(monitor), unlock_(unlock) {
        (monitor_.*lock)();
    }
    ~Hold() { (monitor_.*unlock_)(); }

private:
    Monitor& monitor_;
    void (Monitor::*unlock_)();
};

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

IString trimmed(IString text) {
    uint32_t start = 0;
    while (start < text.length() && isBlank(text[start]))
        ++start;
    uint32_t end = text.length();
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

ktIStringTreeMap<IString> TpUpdateMonitor::parseDocument(const CString& bytes) {
    ktIStringTreeMap<IString> values;
    const IString text(bytes, ktString::UTF8);
    uint32_t start = 0;
    while (start < text.length()) {
        uint32_t end = text.findFirstOf(IString(u"\r\n"), start);
        if (end == IString::npos)
            end = text.length();
        const IString line = text.substr(start, end - start);
        start = end + 1;

        ktIStringArray pieces;
        uint32_t from = 0;
        // "URL=p?a=1" splits into "URL", "p?a" and "1", and the value is rejoined as "p?a=1".
        // Empty pieces are dropped, so "A=b==c" gives "b=c". When no "=" is left, the end of the
        // line stands in for it and the next start lies past the end, which stops the loop.
        while (from <= line.length()) {
            uint32_t equals = line.find(u'=', from);
            if (equals == IString::npos)
                equals = line.length();
            if (equals > from)
                pieces.pushBack(line.substr(from, equals - from));
            from = equals + 1;
        }
        // This also drops the empty line between the CR and LF of one line end.
        if (pieces.size() < 2)
            continue;
        IString name = trimmed(pieces[0]);
        if (name.isEmpty() || name[0] == u'#')
            continue;
        IString value = pieces[1];
        for (int32_t i = 2; i < pieces.size(); ++i) {
            value.append(u'=');
            value.append(pieces[i]);
        }
        value = trimmed(value);
        if (value.isEmpty())
            continue;
        // Keys are stored in upper case, so lookups must use upper case as well.
        values[name.toUpper()] = value;
    }
    return values;
}

uint32_t TpUpdateMonitor::revisionOf(const IString& value) {
    uint32_t i = 0;
    while (i < value.length() && isBlank(value[i]))
        ++i;
    uint64_t revision = 0;
    for (; i < value.length() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        revision = revision * 10 + uint64_t(value[i] - u'0');
        // Testing after each digit keeps the 64-bit value far from overflow. "495b" gives 495
        // because the first non-digit ends the number.
        if (revision > UINT32_MAX)
            return UINT32_MAX;
    }
    return uint32_t(revision);
}

// Each value is registered with its default before the file is loaded, so the pointers are set
// whether or not a file exists.
TpUpdateMonitor::TpUpdateMonitor() {
    ktDateTime created;
    created.now();
    latestRevision_ = &userPreferenceUIntIn(kRevision, 0, state_);
    latestURL_ = &userPreferenceStringIn(kURL, IString(), state_);
    latestRevisionOpened_ = &userPreferenceUIntIn(kRevisionOpened, 0, state_);
    nextCheckDate_ = &userPreferenceDateIn(kNextCheck, created, state_);
    ktUserPreferenceIO io;
    placeStateFile(io);
    // A missing or unreadable file leaves the defaults.
    if (ktOS::exists(io.file()))
        (void)io.load(state_);
}

// The value pointers lead into this map and must not be used after it is destroyed.
TpUpdateMonitor::~TpUpdateMonitor() {
    persistentDataMapDestroy(state_);
}

void TpUpdateMonitor::save() {
    ktUserPreferenceIO io;
    placeStateFile(io);
    (void)io.save(state_);
}

bool TpUpdateMonitor::hasPendingUpdate() {
    Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
    // Tests for inequality, not order: pending means that the two numbers differ while a page is
    // stored.
    return !latestURL_->isEmpty() && *latestRevisionOpened_ != *latestRevision_;
}

void TpUpdateMonitor::markOpened() {
    Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
    *latestRevisionOpened_ = *latestRevision_;
    save();
}

// Sets the remembered revision back to the last opened one. With 7 remembered and 5 opened it
// becomes 5, so a later check that reads 7 finds it newer and offers it again. The page address is
// kept.
void TpUpdateMonitor::skipPending() {
    Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
    *latestRevision_ = *latestRevisionOpened_;
    save();
}

bool TpUpdateMonitor::openLatest() {
    IString page;
    {
        // The address is copied under the lock, and this hold ends before the browser is started.
        Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
        page = *latestURL_;
    }
    if (page.isEmpty())
        return false;
    (void)openPage(page);
    markOpened();
    return true;
}

void TpUpdateMonitor::resetState() {
    Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
    *latestRevision_ = 0;
    *latestURL_ = IString();
    *latestRevisionOpened_ = 0;
    save();
}

bool TpUpdateMonitor::openPage(const IString& url) {
    // Only web pages reach the browser (the web object refuses the rest).
    std::unique_ptr<ktWinWeb> web(ktWeb::create(url));
    return web && web->openInBrowser();
}

// Holds the lock through the whole check, dialogs included, while the methods it calls take it
// again; lock() must therefore let the same thread enter repeatedly.
bool TpUpdateMonitor::checkNow() {
    ktWaitCursor wait;
    Hold<TpUpdateMonitor> hold(*this, &TpUpdateMonitor::lock, &TpUpdateMonitor::unlock);
    address_ = updateAddress();
    CString bytes;
    std::unique_ptr<ktWinWeb> web(ktWeb::create(address_));
    if (!web || !web->readAll(bytes)) {
        reportNoConnection();
        return false;
    }
    const ktIStringTreeMap<IString> values = parseDocument(bytes);
    auto revision = values.find(IString(u"REVISION"));
    auto url = values.find(IString(u"URL"));
    const uint32_t read = revision == values.end() ? 0 : revisionOf(revision.value());
    // A REVISION that is present but reads as 0 clears the state, whereas a missing one also reads
    // as 0 but changes nothing. A newer number is stored only together with a non-empty URL.
    if (revision != values.end() && read == 0) {
        resetState();
    } else if (url != values.end() && !url.value().isEmpty() && read > *latestRevision_) {
        *latestRevision_ = read;
        *latestURL_ = url.value();
        save();
    }

    // With 5 remembered and opened, reading 7 makes an update pending. Reading 5 again offers the
    // stored page as the most recent one, and after a reset the address is empty, so no update is
    // reported.
    if (hasPendingUpdate()) {
        if (askToOpenNewUpdate())
            (void)openLatest();
        else
            skipPending();
    } else if (latestURL_->isEmpty()) {
        reportNoUpdate();
    } else if (askToOpenMostRecentUpdate()) {
        (void)openLatest();
    }
    return true;
}
