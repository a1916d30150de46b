/*
 * Serves one local directory as a cloud service by polling it. startWatching makes a first scan on
 * the caller's thread, then leaves the repeated scans to a worker; scanOnce compares the directory
 * with the previous scan and passes each difference to the callback. Watch holds the state the
 * threads share: its `lock` covers a whole scan with its callbacks, while `wakeLock` covers only
 * the stop flag, so a stop can be requested during a scan. Thumbnails live in a subdirectory,
 * which the scan doesn't enter.
 */
#include "Application/Online/TpFolderCloudService.h"

#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <ctime>
#include <sys/stat.h>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

bool isPictureName(const std::string& name) {
    const size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".png", counts as having no extension; "a.PNG"
    // passes, as case is folded below.
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "tif" || ext == "tiff" || ext == "png" || ext == "jpg" || ext == "jpeg" ||
           ext == "psd" || ext == "bmp" || ext == "gif";
}

struct FileState {
    int64_t modifiedNs = 0;
    int64_t size = 0;
};

bool stateOf(const std::string& path, FileState& state) {
    struct stat st;
    // Directories fail here too, so a folder named "x.png" is not taken for a work.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.size = static_cast<int64_t>(st.st_size);
    return true;
}

ktDateTime dateOf(int64_t modifiedNs) {
    const time_t t = static_cast<time_t>(modifiedNs / 1000000000);
    struct tm local;
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return ktDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

} // namespace

// The watcher: a worker of the background thread pool that looks at the
// folder every 100 ms until it is ended (by stopWatching, or by the pool
// when the application's pools go at exit).
struct TpFolderCloudService::Watch : ktUtil::ThreadPool::Worker {
    explicit Watch(TpFolderCloudService* owner) : service(owner) {}
    // run() uses the members below, so the worker must end before they go.
    ~Watch() override { end(); }

    void run() override {
        std::unique_lock<std::mutex> hold(wakeLock);
        while (!stopping) {
            // The flag is tested before sleeping, so a stop that came during the scan ends the
            // loop at once.
            if (wake.wait_for(hold, std::chrono::milliseconds(100), [this] { return stopping; }))
                break;
            // Released for the scan so that stop() need not wait for it.
            hold.unlock();
            service->scanOnce();
            hold.lock();
        }
    }

    void stop() override {
        std::lock_guard<std::mutex> hold(wakeLock);
        stopping = true;
        wake.notify_all();
    }

    TpFolderCloudService* service;
    std::mutex lock; // one scan at a time
    std::map<std::string, FileState> known;
    TpCloudService::WatchCallback callback = nullptr;
    void* context = nullptr;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool stopping = false; // under wakeLock
    std::atomic<int> stored{0};
};

TpFolderCloudService::TpFolderCloudService(const IString& folder)
    : folder_(folder), folderUtf8_(folder.asUTF8()), watch_(std::make_unique<Watch>(this)) {}

TpFolderCloudService::~TpFolderCloudService() {
    stopWatching();
}

IString TpFolderCloudService::displayName() const {
    return IString(u"Folder");
}

bool TpFolderCloudService::isDriveAvailable() const {
    std::error_code error;
    return fs::is_directory(fs::path(folderUtf8_), error);
}

bool TpFolderCloudService::thumbnailPath(const IString& itemPath, IString& out) {
    const fs::path item(itemPath.asUTF8());
    // The suffix is added to the full name: "a.tif" gives "a.tif.png" and can't clash with
    // "a.png", which gives "a.png.png".
    const fs::path kept = fs::path(folderUtf8_) / ".thumbnails" /
                          (item.filename().string() + ".png");
    std::error_code error;
    fs::create_directories(kept.parent_path(), error);
    out = IString(kept.string().c_str(), ktString::UTF8);
    return true;
}

bool TpFolderCloudService::isThumbnailCurrent(const IString& itemPath, const IString& thumbnail) {
    FileState item;
    FileState kept;
    // Equal times count as current; a missing file or an empty thumbnail doesn't.
    return stateOf(itemPath.asUTF8(), item) && stateOf(thumbnail.asUTF8(), kept) &&
           kept.modifiedNs >= item.modifiedNs && kept.size > 0;
}

bool TpFolderCloudService::thumbnailStored(const IString&) {
    ++watch_->stored;
    return true;
}

int TpFolderCloudService::storedThumbnails() const {
    return watch_->stored.load();
}

void TpFolderCloudService::scanOnce() {
    // Held through the callbacks, so stopWatching waits for them. A callback must not call
    // scanOnce, startWatching or stopWatching, which take this same lock.
    std::lock_guard<std::mutex> hold(watch_->lock);
    std::map<std::string, FileState> now;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folderUtf8_), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        FileState state;
        if (isPictureName(name) && stateOf(it->path().string(), state))
            now.emplace(it->path().string(), state);
    }
    // `state` is null for a removed file, whose event then carries the name but sets no dates.
    auto report = [&](const std::string& path, const FileState* state, int kind) {
        if (!watch_->callback)
            return;
        TpGalleryItemEvent event;
        event.path = IString(path.c_str(), ktString::UTF8);
        event.info.name = IString(fs::path(path).filename().string().c_str(), ktString::UTF8);
        if (state) {
            event.info.created = dateOf(state->modifiedNs);
            event.info.modified = event.info.created;
        }
        event.kind = kind;
        event.provider = watch_->context;
        watch_->callback(event);
    };
    // Both loops compare with the previous scan, which is replaced only after them. A file renamed
    // from a.png to b.png is reported as b.png added, then a.png deleted.
    for (const auto& [path, state] : now) {
        auto known = watch_->known.find(path);
        if (known == watch_->known.end())
            report(path, &state, TpGalleryItemEvent::Added);
        else if (known->second.modifiedNs != state.modifiedNs || known->second.size != state.size)
            report(path, &state, TpGalleryItemEvent::Changed);
    }
    for (const auto& [path, state] : watch_->known)
        if (!now.count(path))
            report(path, nullptr, TpGalleryItemEvent::Deleted);
    watch_->known = std::move(now);
}

void TpFolderCloudService::startWatching(WatchCallback callback, void* context) {
    stopWatching();
    {
        std::lock_guard<std::mutex> hold(watch_->lock);
        // With nothing known, the next scan reports each picture as added.
        watch_->known.clear();
        watch_->callback = callback;
        watch_->context = context;
    }
    {
        std::lock_guard<std::mutex> hold(watch_->wakeLock);
        // A flag left from an earlier stop would make run() leave at once.
        watch_->stopping = false;
    }
    scanOnce();
    // Without a thread the folder is still read once; the gallery then
    // shows what was there.
    (void)ktUtil::ThreadPool::background().startWorker(*watch_);
}

void TpFolderCloudService::stopWatching() {
    // Comes before taking the lock: a scan under way needs it, so waiting for the worker while
    // holding it would never end.
    watch_->end();
    std::lock_guard<std::mutex> hold(watch_->lock);
    watch_->callback = nullptr;
    watch_->context = nullptr;
}

bool TpFolderCloudService::deleteItem(const IString& path) {
    std::error_code error;
    const fs::path item(path.asUTF8());
    // Only files directly in the folder qualify: with /pics, /pics/a.png is accepted and
    // /pics/sub/a.png refused.
    if (item.parent_path() != fs::path(folderUtf8_))
        return false;
    if (!fs::remove(item, error))
        return false;
    IString thumbnail;
    if (thumbnailPath(path, thumbnail))
        fs::remove(fs::path(thumbnail.asUTF8()), error);
    return true;
}

int TpFolderCloudService::checkName(const IString& name) {
    if (name.isEmpty() || name[0] == u'.')
        return 1;
    for (uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name[i];
        if (c < 32 || c == u'/' || c == u'\\' || c == u'<' || c == u'>' || c == u':' ||
            c == u'"' || c == u'|' || c == u'?' || c == u'*')
            return 1;
    }
    std::error_code error;
    // Reached only by names without separators, so the path stays in the folder. Anything of that
    // name counts, a directory too.
    return fs::exists(fs::path(pathForName(name).asUTF8()), error) ? 2 : 0;
}

IString TpFolderCloudService::pathForName(const IString& name) {
    // Expects a name without a leading "/", which checkName refuses: joining such a name would
    // replace the folder instead of extending it.
    const fs::path path = fs::path(folderUtf8_) / fs::path(name.asUTF8());
    return IString(path.string().c_str(), ktString::UTF8);
}

ktDynArrayOf<IString> TpFolderCloudService::formats(TpGalleryFormatMap& formats) {
    const struct {
        const char16_t* key;
        const char16_t* name;
        const char16_t* extension;
    } offered[] = {
        {u"TIFF", u"TIFF", u".tif;.tiff"},
        {u"PNG", u"PNG", u".png"},
        {u"JPEG", u"JPEG", u".jpg;.jpeg"},
    };
    // The returned keys carry the order of the table; an entry the map already has under a key is
    // overwritten.
    ktDynArrayOf<IString> keys;
    for (const auto& format : offered) {
        formats[IString(format.key)] =
            TpGalleryFormatInfo{IString(format.key), IString(format.name), IString(format.extension)};
        keys.pushBack(IString(format.key));
    }
    return keys;
}

TpFolderCloudServiceManager::TpFolderCloudServiceManager(const IString& folder) {
    slots_[0] = std::make_unique<TpFolderCloudService>(folder);
}

TpFolderCloudService* TpFolderCloudServiceManager::folderService() {
    // The constructor put this type in slot 0, which is what makes the cast valid.
    return static_cast<TpFolderCloudService*>(slots_[0].get());
}
