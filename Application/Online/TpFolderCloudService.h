#pragma once

#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/TpCloudServiceManager.h"

#include <memory>
#include <string>

/// A cloud service over one local folder, for tests and for trying the
/// gallery on a machine with no service: the folder's pictures are its
/// works, watched by a worker of the background thread pool that looks at
/// the folder every 100 ms until stopWatching or the pool's end; the
/// thumbnails are kept as PNG files in the folder's ".thumbnails" folder.
/// It stores "TIFF", "PNG" and "JPEG" pictures, offered in that order.
///
/// Ownership: its manager. Threads: UI thread; the watch callback runs on
/// the watch thread, and the thumbnail questions on the gallery's worker.
class TpFolderCloudService : public TpCloudService {
public:
    explicit TpFolderCloudService(const ktString::IString& folder);
    ~TpFolderCloudService() override;

    ktString::IString displayName() const override;
    bool isActive() const override { return true; }
    bool isDefaultFileLocation() const override { return true; }
    ktString::IString localFolder() const override { return folder_; }
    bool isDriveAvailable() const override;

    bool thumbnailPath(const ktString::IString& itemPath, ktString::IString& out) override;
    bool isThumbnailCurrent(const ktString::IString& itemPath,
                            const ktString::IString& thumbnailPath) override;
    bool thumbnailStored(const ktString::IString& path) override;
    /// Reports every picture now in the folder, then every change.
    void startWatching(WatchCallback callback, void* context) override;
    void stopWatching() override;
    bool deleteItem(const ktString::IString& path) override;
    /// 1 for an empty name, one with a folder separator, a control
    /// character or one of <>:"|?*, or one starting with a dot; 2 when the
    /// folder has a file of that name.
    int checkName(const ktString::IString& name) override;
    ktString::IString pathForName(const ktString::IString& name) override;
    ktDynArrayOf<ktString::IString> formats(TpGalleryFormatMap& formats) override;

    /// How many thumbnails were reported stored.
    int storedThumbnails() const;
    /// One look at the folder now, reporting what changed (the watch thread
    /// does the same every 100 ms).
    void scanOnce();

private:
    struct Watch;
    ktString::IString folder_;
    // The folder as the watch thread and the worker read it: an IString's
    // 8-bit form is a cache and may not be shared between threads.
    std::string folderUtf8_;
    std::unique_ptr<Watch> watch_;
};

/// The services of a test run: one folder-backed service. Installed with
/// `TpCloudServiceManager::install`.
class TpFolderCloudServiceManager : public TpCloudServiceManager {
public:
    explicit TpFolderCloudServiceManager(const ktString::IString& folder);
    TpFolderCloudService* folderService();
};
