#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

class TpSketchWindowController;

/// The splash screen's pages: a list of page kinds (0..4) shown one after
/// the other in one borderless dialog; past the last page the dialog
/// closes. Kind 4 is the start-up splash.
/// Ownership: `showSplash` makes and deletes it. Threads: UI thread.
class TpSplashController {
public:
    static constexpr int32_t kStartupPage = 4;

    explicit TpSplashController(std::vector<int32_t> pages);
    virtual ~TpSplashController();
    TpSplashController(const TpSplashController&) = delete;
    TpSplashController& operator=(const TpSplashController&) = delete;

    /// Shows a page of that kind with that picture; false for a kind
    /// outside 0..4 (nothing changes).
    virtual bool showPage(int32_t kind, const ktString::IString& pictureName) = 0;
    /// Runs the pages modally over the window controller's main window;
    /// true when the dialog ended with a nonzero result.
    virtual bool run(TpSketchWindowController* windowController) = 0;
    virtual void close() = 0;

    void showCurrentPage();
    /// The next page, or `close` past the last.
    void nextPage();

    int32_t currentPage() const { return current_; }
    const std::vector<int32_t>& pages() const { return pages_; }

    /// The picture of a page kind: "Nuvex_brisk_splash.png" for the
    /// start-up page, none for the others.
    static ktString::IString pictureNameOf(int32_t kind);
    /// Where a replacement of the start-up picture is looked for: the
    /// program folder's "Help/Help%04X" (the interface language) when that
    /// folder exists, else "Help/Help".
    static ktString::IString helpPicturePath(const ktString::IString& programFolder,
                                             uint16_t languageId,
                                             bool (*folderExists)(const ktString::IString&));

private:
    std::vector<int32_t> pages_;
    int32_t current_ = 0;
};

/// Shows the pages over the window controller; 1 when the dialog ended
/// with a nonzero result, else 0.
int showSplash(TpSketchWindowController* windowController, const std::vector<int32_t>& pages);
