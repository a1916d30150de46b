#pragma once

#include "Application/Online/TpGalleryItem.h"
#include "Application/Shell/TpGalleryFormatInfo.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <set>

class IGalleryDataProviderObserver;
class ilImage;

/// The works stored in one place, for the gallery window: each work's
/// information and thumbnail, the save formats the place accepts, and the
/// observers told when a work is added, gets its thumbnail or goes.
/// Thumbnails are made newest work first by a worker of the background
/// thread pool, at most 256 pixels on the long side; works of up to
/// 65,536 pixels are their own thumbnail. How works are found, named,
/// deleted and where their thumbnails are kept is the subclass's.
///
/// Ownership: the gallery window controller owns its providers; observers
/// are not owned. Threads: the UI thread registers observers, asks for
/// items and starts and stops; the worker makes thumbnails; a subclass's
/// service may report works on a thread of its own. Observers are called
/// on the worker or the service's thread.
class TpGalleryDataProvider {
public:
    TpGalleryDataProvider();
    /// Stops and joins the worker when it still runs.
    virtual ~TpGalleryDataProvider();
    TpGalleryDataProvider(const TpGalleryDataProvider&) = delete;
    TpGalleryDataProvider& operator=(const TpGalleryDataProvider&) = delete;

    virtual bool isAvailable();
    virtual void initialize();
    /// Starts the worker with an empty pending list.
    virtual void startWatching();
    /// Asks the worker to stop and waits until it has ended; at once when
    /// it never started.
    virtual void stopWatching();
    /// 0 valid, 1 invalid, 2 exists.
    virtual int checkName(const ktString::IString& name) = 0;
    virtual ktString::IString pathForName(const ktString::IString& name) = 0;
    virtual bool deleteItem(const ktString::IString& path) = 0;
    virtual void loadFormats();
    /// The file's picture through the image file manager; empty when it
    /// cannot be read.
    virtual ilImageRef loadImage(const ktString::IString& path);
    virtual void storeThumbnail(ilImage* thumbnail, const ktString::IString& path);

    /// A copy of the work: its information and a thumbnail of the caller's
    /// own (a copy of the pixels, so the caller may drop it on any thread).
    bool itemInfo(const ktString::IString& path, TpGalleryItem& out);
    bool hasItem(const ktString::IString& path);
    /// Every work's path, newest modified first; works of one date in the
    /// order they were reported.
    ktDynArrayOf<ktString::IString> items();
    /// Forgets every work and every work's date.
    void clearItems();
    void addObserver(IGalleryDataProviderObserver* observer);
    void removeObserver(IGalleryDataProviderObserver* observer);
    TpGalleryFormatMap formats();
    ktDynArrayOf<ktString::IString> formatKeys();

    /// Reads the work's size and layer count and makes its thumbnail into
    /// `item` (kept as it was when the picture cannot be loaded). False
    /// when the size cannot be read or a stop was asked meanwhile.
    bool makeThumbnail(const ktString::IString& path, TpGalleryItem& item);
    /// Whether the worker is between a start and the end of its last pass.
    bool isRunning() const { return running_.load(); }
    /// The paths still waiting for a thumbnail.
    ktDynArrayOf<ktString::IString> pendingPaths();

protected:
    void notifyObservers(const ktString::IString& path, int kind);
    /// Asks the worker to stop and joins it; a subclass calls it in its
    /// destructor, since the worker calls its overrides.
    void stopWorker();
    /// Applies a work's report: kind 0 adds it and queues its thumbnail,
    /// kind 1 replaces its information and queues a new thumbnail, kind 2
    /// removes it.
    void applyEvent(const ktString::IString& path, const TpGalleryItemInfo& info, int kind);

    TpGalleryFormatMap formats_;
    ktDynArrayOf<ktString::IString> formatKeys_;

private:
    void runWorker();
    void requestStop();
    /// Runs the worker's passes until a stop is asked.
    void workerPass();

    std::list<ktString::IString> pending_;
    std::map<ktString::IString, TpGalleryItem> items_;
    std::set<IGalleryDataProviderObserver*> observers_;
    std::mutex lock_;
    std::condition_variable wake_; // a stop, under lock_
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{false};
    ktUtil::ThreadPool::FunctionWorker worker_{[this] { runWorker(); }, [this] { requestStop(); }};
};

/// The recorded modified dates of every provider's works, by path, under
/// one lock for all providers and threads.
class TpGalleryDates {
public:
    /// Records the date of a path that has none, or with `replace` changes
    /// the date of one that has.
    static void record(const ktString::IString& path, const ktDateTime& date, bool replace);
    static void forget(const ktString::IString& path);
    static void clear();
    /// Sorts paths newest first; a path without a date counts as the
    /// earliest; equal dates keep their order.
    static void sortNewestFirst(std::list<ktString::IString>& paths);
    static size_t count();
};

/// Width, height and layer count of a work's file; false when no reader
/// knows it.
bool readGalleryImageInfo(const ktString::IString& path, int32_t& layers, int32_t& width,
                          int32_t& height);
/// The size a w x h picture gets to fit a side of S, as the gallery's
/// thumbnails do: S wide when the scaled height fits, else S high; each
/// side rounded half up and at least 1.
void galleryFitSize(int32_t w, int32_t h, int32_t side, int32_t& outW, int32_t& outH);
/// The picture itself when it already has the fitted size, else a new
/// 4-channel memory picture reduced from it (halvings, then one step).
ilImageRef fitImage(ilImage* image, int32_t side);
