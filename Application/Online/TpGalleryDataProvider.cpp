/*
 * Keeps a gallery's works and makes their thumbnails on a background worker. applyEvent turns
 * reports into entries of items_ and paths in pending_; the worker copies that queue, sorts it
 * newest first, makes the thumbnails, puts them in the map and tells the observers. lock_ guards
 * items_, pending_ and observers_, and is released while files are read and observers called. The
 * dates that order the works sit in one map for the process under a lock of their own, which is
 * never taken while lock_ is held. A stop is a flag checked between steps.
 */
#include "Application/Online/TpGalleryDataProvider.h"

#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Online/IGalleryDataProviderObserver.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ReducedCopies.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

using ktString::IString;

namespace {

// Also the pause before a work whose information could not be read is tried again.
constexpr auto kPollStep = std::chrono::milliseconds(100);
// Pictures up to 256 x 256 pixels are their own thumbnails.
constexpr int64_t kUnscaledLimit = 65536;
constexpr int32_t kThumbnailSide = 256;

// One lock for the dates of every provider: service events of several
// providers and every worker read and write the one map.
std::mutex& datesLock() {
    static std::mutex lock;
    return lock;
}

std::map<IString, ktDateTime>& dates() {
    static std::map<IString, ktDateTime> map;
    return map;
}

int32_t roundHalfUp(double v) {
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// A copy of the image's pixels that shares nothing with it: no reference
// and no dependent link (a copy made by the memory picture's own copy
// constructor stays linked to its source, whose end then reaches into the
// copy), so the copy and the image may each end on their own thread.
ilImageRef detachedCopy(ilImage* image) {
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    const int32_t channels = image->getChannels();
    if (width <= 0 || height <= 0 || channels <= 0)
        return ilImageRef();
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, channels), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    if (!made->getBuffer())
        return ilImageRef();
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, channels);
    if (image->readRegion(0, 0, 0, width, height, 1, made->getBuffer(), 0, 0, 0, width, height, 1,
                          &layout) != 0)
        return ilImageRef();
    return held;
}

// A 4-channel memory picture of the image's pixels: the image itself when
// it is one, else a copy (a grey picture becomes opaque grey pixels).
ilImageRef asColourMemoryImage(ilImage* image) {
    // fitImage casts the result to ilDKMemoryImg without a check of its own, so the type has to be
    // proven here.
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    if (memory && image->getChannels() == 4)
        return ilImageRef(image);
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    const int32_t channels = image->getChannels();
    // Only one or four channels can be converted; other counts give an empty reference, and so no
    // fitted picture.
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 4))
        return ilImageRef();
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    auto* out = static_cast<uint8_t*>(made->getBuffer());
    if (!out)
        return ilImageRef();
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<uint8_t> bytes(count * channels);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, channels);
    if (image->readRegion(0, 0, 0, width, height, 1, bytes.data(), 0, 0, 0, width, height, 1,
                          &layout) != 0)
        return ilImageRef();
    if (channels == 4) {
        std::memcpy(out, bytes.data(), bytes.size());
    } else {
        for (size_t i = 0; i < count; ++i) {
            // A grey value of 80 becomes 80, 80, 80, 255.
            out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = bytes[i];
            out[4 * i + 3] = 255;
        }
    }
    return held;
}

} // namespace

// With `replace` false this only adds, with true it only updates. A work added with 10:00 and
// reported added again with 11:00 keeps 10:00; a change with 11:00 then sets 11:00. A change for
// an unknown path stores nothing.
void TpGalleryDates::record(const IString& path, const ktDateTime& date, bool replace) {
    std::lock_guard<std::mutex> hold(datesLock());
    auto found = dates().find(path);
    if (found == dates().end()) {
        if (!replace)
            dates().emplace(path, date);
    } else if (replace) {
        found->second = date;
    }
}

void TpGalleryDates::forget(const IString& path) {
    std::lock_guard<std::mutex> hold(datesLock());
    dates().erase(path);
}

void TpGalleryDates::clear() {
    std::lock_guard<std::mutex> hold(datesLock());
    dates().clear();
}

size_t TpGalleryDates::count() {
    std::lock_guard<std::mutex> hold(datesLock());
    return dates().size();
}

void TpGalleryDates::sortNewestFirst(std::list<IString>& paths) {
    // The dates are looked up once, under the lock, so the comparison sees
    // one consistent set even while a service reports changes.
    std::vector<std::pair<const ktDateTime*, IString>> keyed;
    std::vector<ktDateTime> found;
    {
        std::lock_guard<std::mutex> hold(datesLock());
        found.reserve(paths.size());
        std::vector<bool> has;
        for (const IString& path : paths) {
            auto date = dates().find(path);
            has.push_back(date != dates().end());
            found.push_back(date != dates().end() ? date->second : ktDateTime());
        }
        // A second loop, because pointers into `found` can be relied on only once it has stopped
        // growing.
        size_t i = 0;
        for (const IString& path : paths) {
            keyed.emplace_back(has[i] ? &found[i] : nullptr, path);
            ++i;
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Dated works come before undated ones, and two undated ones count as equal, so the stable
        // sort keeps their order. With A of 2020, B undated and C of 2021 the result is C, A, B.
        if (!a.first || !b.first)
            return a.first && !b.first;
        return *a.first > *b.first;
    });
    paths.clear();
    for (auto& entry : keyed)
        paths.push_back(std::move(entry.second));
}

bool readGalleryImageInfo(const IString& path, int32_t& layers, int32_t& width, int32_t& height) {
    ImageFileInfo info;
    if (!ktImageFileManager::instance()->readInfo(path, info))
        return false;
    layers = info.layerCount;
    width = info.width;
    height = info.height;
    return true;
}

// Fits a size into a square of `side`, keeping the proportions. For side 256, 1024 x 512 has a
// fitted height of 128 and gives 256 x 128. For 512 x 1024 the fitted height is 512, too tall, so
// the second branch scales by height and gives 128 x 256. A 4000 x 2 strip would round to height 0
// and is held at 1. Neither w nor h may be 0, which fitImage checks beforehand.
void galleryFitSize(int32_t w, int32_t h, int32_t side, int32_t& outW, int32_t& outH) {
    const double fittedHeight = static_cast<double>(side) / w * h;
    if (side >= fittedHeight) {
        outW = side;
        outH = std::max(1, roundHalfUp(fittedHeight));
    } else {
        outW = std::max(1, roundHalfUp(w * (static_cast<double>(side) / h)));
        outH = side;
    }
}

ilImageRef fitImage(ilImage* image, int32_t side) {
    if (!image)
        return ilImageRef();
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    if (w <= 0 || h <= 0 || side <= 0)
        return ilImageRef();
    int32_t newW = 0;
    int32_t newH = 0;
    galleryFitSize(w, h, side, newW, newH);
    // Already the right size: the caller gets another reference to the same picture, not a copy.
    if (newW == w && newH == h)
        return ilImageRef(image);
    const ilImageRef source = asColourMemoryImage(image);
    if (!source)
        return ilImageRef();
    auto* made =
        new ilDKMemoryImg(ilSize(newW, newH, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    if (!reduceImageInto(static_cast<ilDKMemoryImg*>(source.get()), made))
        return ilImageRef();
    return held;
}

TpGalleryDataProvider::TpGalleryDataProvider() = default;

// A subclass whose overrides the worker calls must stop it in its own destructor, since its part
// is already gone by now.
TpGalleryDataProvider::~TpGalleryDataProvider() {
    // The worker reads this object: it must have ended before it goes.
    stopWorker();
}

bool TpGalleryDataProvider::isAvailable() {
    return true;
}

void TpGalleryDataProvider::initialize() {}

void TpGalleryDataProvider::loadFormats() {}

void TpGalleryDataProvider::storeThumbnail(ilImage*, const IString&) {}

void TpGalleryDataProvider::startWatching() {
    if (running_)
        return;
    // The last run has been waited for.
    worker_.end();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Reset only after the previous run has ended, which might otherwise miss its stop and
        // carry on.
        stopRequested_ = false;
        pending_.clear();
        running_ = true;
    }
    if (ktUtil::ThreadPool::background().startWorker(worker_).isError()) {
        std::lock_guard<std::mutex> hold(lock_);
        // Lets a later call try again; until then works are listed but get no thumbnails.
        running_ = false;
    }
}

void TpGalleryDataProvider::stopWatching() {
    stopWorker();
}

void TpGalleryDataProvider::stopWorker() {
    // The flag goes up first, so the worker leaves at its next check; a picture being read is
    // finished before that. Don't call this with lock_ held, as the worker needs it to leave.
    requestStop();
    worker_.end();
}

void TpGalleryDataProvider::requestStop() {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under lock_ so that it can't fall between the worker's test of the flag and its sleep,
    // where the wake-up would be lost.
    stopRequested_ = true;
    wake_.notify_all();
}

void TpGalleryDataProvider::runWorker() {
    while (!stopRequested_) {
        workerPass();
        // The next pass after a pause, unless a stop comes first.
        std::unique_lock<std::mutex> hold(lock_);
        if (wake_.wait_for(hold, kPollStep, [this] { return stopRequested_.load(); }))
            break;
    }
    std::lock_guard<std::mutex> hold(lock_);
    pending_.clear();
    running_ = false;
}

void TpGalleryDataProvider::workerPass() {
    std::list<IString> copy;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A copy, so that events can queue works while pictures are read; those wait for the next
        // pass.
        copy = pending_;
    }
    TpGalleryDates::sortNewestFirst(copy);
    for (const IString& path : copy) {
        if (stopRequested_)
            return;
        TpGalleryItem item;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto found = items_.find(path);
            if (found == items_.end())
                continue;
            // The information only: the old thumbnail stays with the map,
            // whose pictures are touched under the lock alone.
            item.info = found->second.info;
        }
        if (!makeThumbnail(path, item))
            continue; // tried again in the next pass
        if (stopRequested_)
            return;
        if (item.thumbnail)
            storeThumbnail(item.thumbnail.get(), path);
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Looked up again, since the work may have been removed while its picture was read;
            // the thumbnail is then dropped.
            auto found = items_.find(path);
            if (found != items_.end()) {
                found->second.thumbnail = item.thumbnail;
                found->second.info = item.info;
            }
            // The map now shares this picture, so the worker gives up its own reference while
            // still under the lock.
            item.thumbnail.reset();
        }
        // Called outside the lock, so an observer can ask itemInfo for the new thumbnail.
        notifyObservers(path, 1);
        std::lock_guard<std::mutex> hold(lock_);
        pending_.remove(path);
    }
}

bool TpGalleryDataProvider::makeThumbnail(const IString& path, TpGalleryItem& item) {
    if (!readGalleryImageInfo(path, item.info.layers, item.info.width, item.info.height))
        return false;
    if (stopRequested_)
        return false;
    const ilImageRef image = loadImage(path);
    if (image) {
        const int64_t pixels =
            static_cast<int64_t>(image->getWidth()) * static_cast<int64_t>(image->getHeight());
        // The limit counts pixels, not sides: 1024 x 64 is exactly 65536 and stays as it is, while
        // 300 x 300 is 90000 and is reduced to 256 x 256.
        item.thumbnail = pixels <= kUnscaledLimit ? image : fitImage(image.get(), kThumbnailSide);
    }
    // True even without a picture: a file whose information reads but whose pixels don't is
    // finished without a thumbnail and not retried.
    return true;
}

ilImageRef TpGalleryDataProvider::loadImage(const IString& path) {
    ilImageRef image;
    ktString::CString format;
    ktImageFileManager::instance()->readImage(image, path, format, nullptr);
    return image;
}

bool TpGalleryDataProvider::itemInfo(const IString& path, TpGalleryItem& out) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = items_.find(path);
    if (found == items_.end())
        return false;
    out.info = found->second.info;
    // Cleared so that a reused `out` doesn't keep another work's picture.
    out.thumbnail.reset();
    if (ilImage* thumbnail = found->second.thumbnail.get())
        out.thumbnail = detachedCopy(thumbnail);
    return true;
}

bool TpGalleryDataProvider::hasItem(const IString& path) {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.count(path) != 0;
}

ktDynArrayOf<IString> TpGalleryDataProvider::items() {
    std::list<IString> paths;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& entry : items_)
            paths.push_back(entry.first);
    }
    // Sorted after lock_ is released, as sorting takes the lock of the dates.
    TpGalleryDates::sortNewestFirst(paths);
    ktDynArrayOf<IString> out;
    for (const IString& path : paths)
        out.pushBack(path);
    return out;
}

ktDynArrayOf<IString> TpGalleryDataProvider::pendingPaths() {
    std::lock_guard<std::mutex> hold(lock_);
    ktDynArrayOf<IString> out;
    for (const IString& path : pending_)
        out.pushBack(path);
    return out;
}

void TpGalleryDataProvider::clearItems() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        items_.clear();
    }
    TpGalleryDates::clear();
}

void TpGalleryDataProvider::addObserver(IGalleryDataProviderObserver* observer) {
    std::lock_guard<std::mutex> hold(lock_);
    // The set makes an observer added twice count once; the pointers aren't owned.
    observers_.insert(observer);
}

void TpGalleryDataProvider::removeObserver(IGalleryDataProviderObserver* observer) {
    std::lock_guard<std::mutex> hold(lock_);
    observers_.erase(observer);
}

TpGalleryFormatMap TpGalleryDataProvider::formats() {
    return formats_;
}

ktDynArrayOf<IString> TpGalleryDataProvider::formatKeys() {
    return formatKeys_;
}

void TpGalleryDataProvider::notifyObservers(const IString& path, int kind) {
    std::set<IGalleryDataProviderObserver*> copy;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The calls run on a copy without lock_, so an observer may call itemInfo or
        // removeObserver from inside; a change to the set counts from the next notification.
        copy = observers_;
    }
    for (IGalleryDataProviderObserver* observer : copy)
        observer->onItemChanged(path, kind);
}

void TpGalleryDataProvider::applyEvent(const IString& path, const TpGalleryItemInfo& info,
                                       int kind) {
    // Dates change before the queue does, so a worker that copies a new path already finds its
    // date.
    if (kind == 0)
        TpGalleryDates::record(path, info.modified, false);
    else if (kind == 1)
        TpGalleryDates::record(path, info.modified, true);
    else if (kind == 2)
        TpGalleryDates::forget(path);

    if (kind == 0) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            // A repeated addition keeps the entry and its thumbnail, but is queued and announced
            // again.
            if (!items_.count(path)) {
                TpGalleryItem item;
                item.info = info;
                items_.emplace(path, std::move(item));
            }
            pending_.push_back(path);
        }
        notifyObservers(path, 0);
    } else if (kind == 1) {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = items_.find(path);
        if (found != items_.end()) {
            found->second.info = info;
            // The old thumbnail no longer fits the work; observers hear of the change from the
            // worker, once it has handled the path.
            found->second.thumbnail.reset();
        }
        pending_.push_back(path);
    } else if (kind == 2) {
        bool removed = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            pending_.remove(path);
            // Only a work that was held is announced. After the cloud provider's deleteItem, the
            // folder's next scan reports the same removal; erase then gives 0 and nobody is told
            // twice.
            removed = items_.erase(path) != 0;
        }
        if (removed)
            notifyObservers(path, 2);
    }
}
