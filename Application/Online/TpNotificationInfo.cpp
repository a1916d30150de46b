#include "Application/Online/TpNotificationInfo.h"

#include "Application/Online/TpNotificationCheckNewController.h"
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationPaneController.h"
#include "Components/Base/OS/ktZIPFile.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

fs::path notificationFsPath(const IString& text) {
    return fs::path(std::string(text.asUTF8()));
}

// Pieces past any sensible calendar are held where the normalisation below
// cannot overflow.
int calendarPiece(const IString& text) {
    return std::clamp(notificationNumber(text), -100000000, 100000000);
}

// A new folder only this process made and only its user may enter, beside
// the final place, so that a refused package never touches a folder that
// existed before.
fs::path freshPackageFolder(const fs::path& parent, int id) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::error_code error;
    fs::create_directories(parent, error);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate =
            parent / (".unpack-" + std::to_string(id) + "-" + std::to_string(random()));
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, error);
            return candidate;
        }
    }
    return fs::path();
}

} // namespace

TpNotificationInfo* TpNotificationInfo::instance() {
    static std::unique_ptr<TpNotificationInfo> record(new TpNotificationInfo);
    return record.get();
}

TpNotificationInfo::TpNotificationInfo()
    : id_(&userPreferenceInt(u"Notification Id", -1)),
      lastId_(&userPreferenceInt(u"Notification Last Id", -1)),
      type_(&userPreferenceString(u"Notification Type", IString())),
      beginTime_(&userPreferenceString(u"Notification Begin Time", IString())),
      endTime_(&userPreferenceString(u"Notification End Time", IString())),
      link_(&userPreferenceString(u"Notification Link", IString())) {
    addPreferenceResetHandler(this);
}

TpNotificationInfo::~TpNotificationInfo() {
    removePreferenceResetHandler(this);
    tracking_.disconnectAll();
    waitForCheck();
    checker_ = nullptr;
    handler_.reset();
}

void TpNotificationInfo::onPreferencesReset(int32_t) {}

void TpNotificationInfo::onPreferencesResetDone(int32_t) {}

void TpNotificationInfo::setLock(std::mutex* lock) {
    lock_ = lock;
}

ktDateTime TpNotificationInfo::parseTime(const IString& text) {
    // Year-month-day hour:minute:second; each separator is looked for after
    // the previous one, and a missing one leaves the pieces after it empty.
    const char16_t separators[5] = {u'-', u'-', u' ', u':', u':'};
    int pieces[6] = {0, 0, 0, 0, 0, 0};
    uint32_t start = 0;
    bool ended = false;
    for (int i = 0; i < 6 && !ended; ++i) {
        uint32_t end = IString::npos;
        if (i < 5)
            end = text.find(separators[i], start);
        if (end == IString::npos) {
            end = text.length();
            ended = true;
        }
        pieces[i] = calendarPiece(text.substr(start, end - start));
        start = end + 1;
    }
    std::tm calendar{};
    calendar.tm_year = pieces[0] - 1900;
    calendar.tm_mon = pieces[1] - 1;
    calendar.tm_mday = pieces[2];
    calendar.tm_hour = pieces[3];
    calendar.tm_min = pieces[4];
    calendar.tm_sec = pieces[5];
    // The pieces are a wall-clock reading: they are normalised without any
    // time zone's daylight rules.
    std::tm normal = calendar;
    if (timegm(&normal) == time_t(-1))
        normal = calendar;
    return ktDateTime(normal.tm_year + 1900, normal.tm_mon + 1, normal.tm_mday, normal.tm_hour,
                      normal.tm_min, normal.tm_sec);
}

bool TpNotificationInfo::isActive() {
    ktDateTime now;
    now.now();
    return isActiveAt(now);
}

bool TpNotificationInfo::isActiveAt(const ktDateTime& now) {
    IString begin, end;
    {
        std::lock_guard<std::mutex> hold(lock());
        if (*id_ < 0)
            return false;
        begin = *beginTime_;
        end = *endTime_;
    }
    return !(now > parseTime(end)) && !(now < parseTime(begin));
}

IString TpNotificationInfo::link() {
    std::lock_guard<std::mutex> hold(lock());
    return *link_;
}

int TpNotificationInfo::id() {
    std::lock_guard<std::mutex> hold(lock());
    return *id_;
}

int TpNotificationInfo::lastId() {
    std::lock_guard<std::mutex> hold(lock());
    return *lastId_;
}

TpNotificationContentHandler* TpNotificationInfo::handler() {
    if (!handler_)
        handler_ = std::make_unique<TpNotificationContentHandler>();
    return handler_.get();
}

void TpNotificationInfo::startCheck() {
    {
        std::lock_guard<std::mutex> hold(lock());
        if (*id_ >= 0)
            *lastId_ = *id_;
    }
    if (checkStarted_)
        return;
    checkStarted_ = true;
    requestUrl_ = notificationRequestUrl();
    (void)handler();
    (void)ktUtil::ThreadPool::background().startWorker(check_);
}

void TpNotificationInfo::waitForCheck() {
    check_.wait();
}

void TpNotificationInfo::runCheck() {
    if (!checker_) {
        checker_ = kt::RefPtr<TpNotificationCheckNewController>(
            new TpNotificationCheckNewController(requestUrl_, handler_.get()));
        ktRTB::connect(checker_->done, ktRTB::makeFunction(this, &TpNotificationInfo::onChecked),
                       tracking_);
    }
    checker_->check();
}

void TpNotificationInfo::onChecked() {
    TpNotificationContentHandler* parsed = handler();
    bool seen = false;
    {
        std::lock_guard<std::mutex> hold(lock());
        seen = parsed->id == *lastId_;
    }
    if (!seen)
        TpNotificationPaneController::downloadPackage(parsed->zipUrl, parsed->id);
}

void TpNotificationInfo::installDownloaded() {
    const TpNotificationContentHandler* parsed = handler();
    const int id = parsed->id;
    // The preferences lock is held only to read and to store the record:
    // unpacking a package can take long, and every preference read of the
    // program waits on that lock.
    {
        std::lock_guard<std::mutex> hold(lock());
        if (id == *lastId_)
            return;
    }
    const fs::path final = notificationFsPath(notificationPackageFolder(id));
    const fs::path fresh = freshPackageFolder(notificationFsPath(notificationFolder()), id);
    if (fresh.empty())
        return;
    // The package came off the network: a file larger than a package may be
    // is not opened, and the archive's own count and sizes are held to the
    // limits before anything is written.
    std::error_code sizeError;
    const uintmax_t packageBytes =
        fs::file_size(notificationFsPath(notificationPackageFile(id)), sizeError);
    ktZIPFile::Limits limits;
    limits.maxEntries = kMaxPackageFiles;
    limits.maxEntryBytes = kMaxPackageBytes;
    limits.maxTotalBytes = kMaxPackageBytes;
    std::unique_ptr<ktZIPFile> archive(!sizeError && packageBytes <= kMaxPackageBytes
                                           ? ktZIPFile::open(notificationPackageFile(id))
                                           : nullptr);
    bool unpacked = archive && archive->extractAll(IString(fresh.u16string().c_str()), limits);
    archive.reset();
    std::error_code error;
    std::lock_guard<std::mutex> hold(lock());
    // Another check may have installed this id while the package unpacked.
    if (unpacked && id != *lastId_) {
        // An earlier unpacking of the same id gives way to the new one.
        fs::remove_all(final, error);
        fs::rename(fresh, final, error);
        unpacked = !error;
    } else {
        unpacked = false;
    }
    if (!unpacked) {
        fs::remove_all(fresh, error);
        return;
    }
    *type_ = parsed->type;
    *beginTime_ = parsed->begintime;
    *endTime_ = parsed->endtime;
    *link_ = notificationPagePath(id, parsed->zipUrl);
    // Last: the record counts as installed only once everything else is set.
    *id_ = id;
}
