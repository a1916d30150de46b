#pragma once

#include "Application/Shell/Win32/TpWin32PropertySheet.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class TpPreferencesController;
class TpWin32CommandDibImage;
class TpWin32LagoonDibImage;
class TpWin32MarkMenuImage;
struct TpPreferenceBindings;

/// The Preferences dialog's window: a property sheet of the pages General,
/// Brush, Canvas, System, Lagoon, (cloud storage, only with a service) and
/// Factory Defaults. It keeps a working copy of every value the pages show,
/// loaded from the live preferences when the sheet is made and after a
/// factory reset; leaving a page reads its controls into the copy and
/// checks the typed numbers (a refused one keeps the user on the page with
/// the corrected value and a balloon); OK writes each page's values into the
/// preferences. A control that a page lacks is never read nor written.
///
/// Ownership: made and owned by the Windows preferences controller; the
/// Lagoon page's windows are its own. Threads: UI thread.
class TpWin32PreferencesSheet : public TpWin32PropertySheet {
public:
    enum PageId {
        kGeneral = 0,
        kBrush = 1,
        kCanvas = 2,
        kSystem = 3,
        kLagoon = 4,
        kCloud = 5,
        kFactoryDefaults = 6,
    };
    /// The id of the Reset button beside OK on the Lagoon page.
    static constexpr int32_t kResetButtonId = 3099;

    TpWin32PreferencesSheet(TpPreferencesController& controller, TpPreferenceBindings& bindings);
    ~TpWin32PreferencesSheet() override;

    int32_t pageCount() override;
    ktString::IString caption() override;
    LPCWSTR pageTemplate(int32_t index) override;
    LRESULT onApply(HWND page) override;
    LRESULT onKillActive(HWND page) override;
    LRESULT onSetActive(HWND page) override;
    LRESULT onPageCommand(HWND page, WPARAM wParam, LPARAM lParam) override;
    LRESULT onPageInit(HWND page) override;
    /// The account link of the cloud storage page opens the account page;
    /// everything else goes to the base.
    bool onPageNotify(HWND page, NMHDR* header, LRESULT& result) override;

    /// The page to show first (a page id; the first page when absent).
    void setRequestedStartPage(int32_t pageId) { requestedStartPage_ = pageId; }
    /// After a factory reset: the working copy and the pages the flags
    /// name are loaded again.
    void reloadAfterReset(int32_t flags);
    void refreshLagoonPage();
    void refreshMarkMenuImage();
    void refreshLagoonImage();
    /// The command's row of the command list becomes the selection.
    void selectCommandInList(int32_t commandId);
    /// The window of a page id, or null when it was not made.
    HWND pageWindow(int32_t pageId) const;
    TpWin32LagoonDibImage* lagoonPreview() const { return lagoonImage_.get(); }
    TpWin32MarkMenuImage* markMenuPreview() const { return markMenuImage_.get(); }
    HWND commandIconWindow(int32_t index) const;

    /// The working copy.
    struct Values {
        bool displayLayersIntroduction = true;
        bool enableRotateCanvas = true;
        bool importImageIntoNewLayer = false;
        bool pageUpIsPrevious = false;
        bool defaultSaveFormatIsTiff = true;
        bool defaultBackgroundIsTransparent = false;
        bool defaultSymmetryStopAtCenter = false;
        uint32_t undoQueueSize = 30;
        int32_t showBrushCursor = 1;
        std::array<bool, 5> outlines{};
        bool autoCollapse = false;
        bool enableBrushResizeOpacity = false;
        bool enableColorBrightnessSaturation = true;
        bool enableColorBrightnessOnly = false;
        bool enableColorSaturationOnly = false;
        int32_t paletteColumns = 3;
        bool useScrollBar = false;
        bool newCanvasSizeFromWindow = true;
        float newCanvasWidth = 1024.0f;
        int32_t newCanvasWidthUnit = 0;
        float newCanvasHeight = 1024.0f;
        int32_t newCanvasHeightUnit = 0;
        float newCanvasResolution = 100.0f;
        int32_t newCanvasResolutionUnit = 0;
        /// TIFF, JPEG, GIF, PNG, BMP.
        std::array<bool, 5> associated{};
        std::array<bool, 5> changeable{};
        uint16_t languageId = 0;
        bool cloudStorageEnabled = false;
    };
    const Values& values() const { return values_; }

private:
    int32_t pageIdOf(HWND page);
    void loadValues(bool brush, bool general);
    void loadFileTypes();
    void showPage(int32_t pageId, HWND page);
    bool leaveGeneral(HWND page);
    // A resolution or side field of the canvas page put back within range.
    void correctCanvasField(HWND page, int32_t id);
    bool leaveCanvas(HWND page);
    void readBrush(HWND page);
    void refuse(HWND page, int32_t itemId, const char16_t* title, const ktString::IString& message);
    void applyPage(int32_t pageId, HWND page);
    void initLagoonPage(HWND page);
    void layoutLagoonPage(HWND page);
    void fillCommandList();
    void createResetButton();
    void enableCanvasSize(HWND page, bool enable);
    /// The cloud storage page as the account stands now.
    void refreshCloudPage(HWND page);
    void signInOrOut(HWND page);
    static void onCloudSignInChanged(void* sheet);

    TpPreferencesController& controller_;
    TpPreferenceBindings& bindings_;
    Values values_;
    std::map<int32_t, int32_t> pageIdToPosition_;
    std::map<int32_t, int32_t> positionToPageId_;
    std::map<HWND, int32_t> pageIds_;
    int32_t requestedStartPage_ = 0;
    int32_t startPosition_ = 0;
    std::unique_ptr<TpWin32LagoonDibImage> lagoonImage_;
    std::unique_ptr<TpWin32MarkMenuImage> markMenuImage_;
    std::array<std::unique_ptr<TpWin32CommandDibImage>, 10> commandImages_;
    HWND commandList_ = nullptr;
    HWND resetButton_ = nullptr;
    bool listensToCloud_ = false;
};
