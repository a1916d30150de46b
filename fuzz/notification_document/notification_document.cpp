// The notification service's answer, read from the network, over any
// bytes. Properties: reading the same bytes twice gives the same record;
// the record is the empty one (id -1, no texts) when no notification
// element was opened; the page path derived from the package URL always
// lies inside the package folder and ends in ".html"; the times read from
// it normalise to a calendar date.
#include "Application/Online/TpNotificationCheckNewController.h"
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationInfo.h"
#include "fuzz/support/FuzzSupport.h"

using ktString::CString;
using ktString::IString;

namespace {

bool sameRecord(const TpNotificationContentHandler& a, const TpNotificationContentHandler& b) {
    return a.id == b.id && a.inNotification == b.inNotification && a.type.compare(b.type) == 0 &&
           a.begintime.compare(b.begintime) == 0 && a.endtime.compare(b.endtime) == 0 &&
           a.link.compare(b.link) == 0 && a.zipUrl.compare(b.zipUrl) == 0;
}

void checkTime(const IString& text) {
    const ktDateTime t = TpNotificationInfo::parseTime(text);
    KT_FUZZ_CHECK(t.month >= 1 && t.month <= 12);
    KT_FUZZ_CHECK(t.day >= 1 && t.day <= 31);
    KT_FUZZ_CHECK(t.hour >= 0 && t.hour <= 23);
    KT_FUZZ_CHECK(t.minute >= 0 && t.minute <= 59);
    KT_FUZZ_CHECK(t.second >= 0 && t.second <= 60);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setNotificationDataFolder(IString(u"/fuzz-data"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CString bytes(reinterpret_cast<const char*>(data), uint32_t(size));
    TpNotificationContentHandler first, second;
    const bool parsed = TpNotificationCheckNewController::parseDocument(bytes, first);
    KT_FUZZ_CHECK(TpNotificationCheckNewController::parseDocument(bytes, second) == parsed);
    KT_FUZZ_CHECK(sameRecord(first, second));
    if (!first.inNotification) {
        KT_FUZZ_CHECK(first.id == -1 && first.type.isEmpty() && first.zipUrl.isEmpty());
    }
    const IString folder = notificationPackageFolder(first.id);
    const IString page = notificationPagePath(first.id, first.zipUrl);
    KT_FUZZ_CHECK(page.find(folder) == 0);
    KT_FUZZ_CHECK(page.find(u'/', folder.length() + 1) == IString::npos);
    KT_FUZZ_CHECK(page.rfind(IString(u".html")) == page.length() - 5);
    checkTime(first.begintime);
    checkTime(first.endtime);
    return 0;
}
