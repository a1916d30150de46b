#pragma once

#include "Application/Shell/TpGalleryFormatInfo.h"
#include "Application/Shell/TpGalleryItemEvent.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

/// One cloud storage service that keeps sketches in sync: what the
/// document window, the gallery and the preferences ask of it. The base
/// answers harmlessly (no name, not active, not the default location, no
/// folder); a service overrides what it offers.
///
/// The gallery asks the rest: whether the service may be used, its works
/// (reported through a watch callback), their names, paths and thumbnails,
/// and the formats it stores.
///
/// Ownership: the cloud services manager owns its services.
/// Threads: UI thread, except the thumbnail questions, which the gallery's
/// thumbnail worker asks, and the watch callback, which the service calls
/// on a thread of its own.
class TpCloudService : public ktPreferenceResetEventHandler {
public:
    virtual ~TpCloudService();

    /// The name shown to the user.
    virtual ktString::IString displayName() const = 0;
    /// Whether the service is set up and running on this computer.
    virtual bool isActive() const { return false; }
    /// Whether documents open from and save to the service by default.
    virtual bool isDefaultFileLocation() const { return false; }
    /// The local folder the service keeps in sync; empty when none.
    virtual ktString::IString localFolder() const { return ktString::IString(); }

    /// Whether the service can be used at all.
    virtual bool isAvailable() const { return true; }
    /// Whether the gallery, not the system dialogs, serves open and save.
    virtual bool isDefaultLocation() const { return true; }
    /// Whether the service's local folder can be reached now.
    virtual bool isDriveAvailable() const { return true; }

    /// Where the thumbnail of a work is kept; false when the service keeps
    /// none.
    virtual bool thumbnailPath(const ktString::IString& itemPath, ktString::IString& out) {
        (void)itemPath;
        (void)out;
        return false;
    }
    /// Whether a kept thumbnail still shows its work.
    virtual bool isThumbnailCurrent(const ktString::IString& itemPath,
                                    const ktString::IString& thumbnailPath) {
        (void)itemPath;
        (void)thumbnailPath;
        return true;
    }
    /// Told after a thumbnail was written to its path.
    virtual bool thumbnailStored(const ktString::IString& path) {
        (void)path;
        return true;
    }

    /// Called for every work found, changed or removed, with the context in
    /// the event's provider field, on a thread of the service's.
    using WatchCallback = void (*)(TpGalleryItemEvent event);
    /// Reports every work as added, then every change until
    /// `stopWatching`.
    virtual void startWatching(WatchCallback callback, void* context) {
        (void)callback;
        (void)context;
    }
    /// No callback runs once this returns.
    virtual void stopWatching() {}
    /// Removes a work for good; false when it could not.
    virtual bool deleteItem(const ktString::IString& path) {
        (void)path;
        return false;
    }
    /// 0 a valid new name, 1 not valid, 2 a work of that name exists.
    virtual int checkName(const ktString::IString& name) {
        (void)name;
        return 1;
    }
    /// The full path a work of that name is stored at.
    virtual ktString::IString pathForName(const ktString::IString& name) {
        (void)name;
        return ktString::IString();
    }
    /// Fills `formats` with the formats the service stores and answers
    /// their keys in the order the format list offers them.
    virtual ktDynArrayOf<ktString::IString> formats(TpGalleryFormatMap& formats) {
        (void)formats;
        return ktDynArrayOf<ktString::IString>();
    }

    // The account, as the preferences show it. The base has none: not
    // signed in, no name, no id; signing in and out and the account page do
    // nothing, and the storage switch stays off.

    virtual bool isSignedIn() const { return false; }
    /// Runs the service's own sign-in over the owner window (a native
    /// window handle, or null).
    virtual void signIn(void* ownerWindow) { (void)ownerWindow; }
    virtual void signOut() {}
    virtual void openAccountPage(void* ownerWindow) { (void)ownerWindow; }
    /// The signed-in user's name and id; empty when not signed in.
    virtual ktString::IString accountName() const { return ktString::IString(); }
    virtual ktString::IString userId() const { return ktString::IString(); }
    /// Whether sketches are kept in sync with the service.
    virtual bool isStorageEnabled() const { return false; }
    virtual void setStorageEnabled(bool enabled) { (void)enabled; }
    /// Called on the UI thread, with the context, whenever the sign-in
    /// state changes; a null callback removes it.
    using SignInListener = void (*)(void* context);
    virtual void setSignInListener(SignInListener listener, void* context) {
        (void)listener;
        (void)context;
    }

protected:
    TpCloudService() = default;
};
