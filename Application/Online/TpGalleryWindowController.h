#pragma once

#include "Application/Online/TpGalleryItem.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Shell/TpGalleryFormatInfo.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"

class TpGalleryDataProvider;
class TpGalleryWindow;
class TpSaveOptionController;

/// The gallery of works kept by a cloud service: owns one data provider
/// per service, runs the gallery window modally to open or save, and makes
/// the decisions of both: the availability warning, the save name's checks
/// and extension, the native format's warning, a format's options and the
/// question before a permanent delete.
///
/// Modal results: 1 accepted (a path was chosen), 0 cancelled, -1 the user
/// asked for the local file browser.
///
/// Ownership: one instance (`instance`), alive until exit; it owns its
/// providers. Threads: UI thread.
class TpGalleryWindowController : public TpPaneController {
public:
    static TpGalleryWindowController* instance();

    TpGalleryWindowController();
    ~TpGalleryWindowController() override;

    /// Open mode; the modal result.
    int runOpen();
    /// Save mode proposing the name; the options are the caller's and live
    /// through the run.
    int runSave(const ktString::IString& defaultName, TpSaveOptionController* options);
    /// Makes the providers on the first run, warns when the drive is
    /// missing, forgets the last run's works and runs the window.
    int runModal() override;
    void hide() override;
    /// The close button cancels the run.
    void onCloseRequested() override;
    ktUI::Window* window() override;
    /// The pane manager's gallery window, with this as its controller.
    TpGalleryWindow* createWindow();

    ktString::IString selectedPath();
    const ktString::IString& defaultName() const { return defaultName_; }
    /// The current provider's work, with a thumbnail of the caller's own.
    bool itemInfo(const ktString::IString& path, TpGalleryItem& out);
    ktDynArrayOf<ktString::IString> items();
    ktDynArrayOf<ktString::IString> formatKeys();
    TpGalleryFormatMap formats();
    ktString::IString pathForName(const ktString::IString& name);
    /// The last component of the path, extension included.
    static ktString::IString fileNameOf(const ktString::IString& path);

    /// True at once unless the key is "KLV"; then, unless "Save for iOS
    /// Resolution" is 4, the sketch window asks whether layers above 4
    /// (value 3) or 6 may be merged.
    bool confirmSaveFormat(const ktString::IString& formatKey);
    /// Appends the format's first four extension characters unless the
    /// name's extension occurs in the extension text (case matters).
    bool appendFormatExtension(const ktString::IString& formatKey, ktString::IString& name);
    /// The name's base with the format's first four extension characters;
    /// false for an empty name.
    bool replaceFormatExtension(const ktString::IString& formatKey, ktString::IString& name);
    /// The provider's verdict on the name: invalid names are refused with a
    /// warning, an existing one needs OK to the replace question (Cancel is
    /// the default).
    bool confirmName(const ktString::IString& name);
    /// Asks first (OK the default); then the provider deletes.
    bool deleteItem(const ktString::IString& path);
    void warnIfUnavailable();
    void showOptions(const ktString::IString& formatKey);
    bool hasOptions(const ktString::IString& formatKey);
    void startWatching();
    void stopWatching();
    /// One cloud provider per service of the current cloud services
    /// manager, observed by the window.
    void createProviders();

    /// The provider in use, or null when no service exists.
    TpGalleryDataProvider* currentProvider() const { return current_; }
    /// Deletes the providers so the next run makes them anew (a test that
    /// installs another services manager).
    void releaseProviders();

private:
    ktDynArrayOf<TpGalleryDataProvider*> providers_;
    TpGalleryDataProvider* current_ = nullptr;
    bool providersCreated_ = false;
    ktString::IString defaultName_;
    TpSaveOptionController* saveOptions_ = nullptr;
};
