#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpBrushEditorController;
class TpWin32BrushPreview;
class TpWin32MediaTypeImage;
class TpWin32TransparentBackgroundImage;

/// The floating "Brush Properties" window (template 2013): a live preview
/// stroke, the brush's name, and under it either the meta-parameter page
/// (template 2015, up to three sliders) of an ordinary brush or the
/// custom-brush page (2014) with its four collapsible sections (size and
/// opacity 2016, colour 2019, advanced 2017, texture 2018). Each control
/// change goes straight to the controller; the window keeps no brush
/// state, only how its pages are laid out.
/// Ownership: the Windows brush editor controller. Threads: UI thread.
class TpWin32BrushEditorDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2013;
    enum Page { ParameterPage, CustomPage, SizeOpacityPage, ColorPage, AdvancedPage, TexturePage };
    static constexpr int32_t kPageCount = 6;

    /// One slider row of the custom page: which page holds it, its
    /// trackbar, edit box and up-down, the value of one slider step and
    /// the decimals shown.
    struct ValueRow {
        Page page;
        int32_t trackbar;
        int32_t edit;
        int32_t upDown;
        float unit;
        int32_t decimals;
        void (TpBrushEditorController::*setter)(float);
    };
    /// The rows in the order of the value operations: max radius, min
    /// radius, radius jitter, max opacity, min opacity, opacity jitter,
    /// squish, angle, rotation jitter, spacing, spacing noise, wetness,
    /// hue, saturation and lightness jitter.
    enum Row {
        MaxRadiusRow,
        MinRadiusRow,
        RadiusJitterRow,
        MaxOpacityRow,
        MinOpacityRow,
        OpacityJitterRow,
        SquishRow,
        AngleRow,
        RotationJitterRow,
        SpacingRow,
        SpacingNoiseRow,
        WetnessRow,
        HueJitterRow,
        SaturationJitterRow,
        LightnessJitterRow,
        RowCount
    };
    static const ValueRow& row(Row which);

    explicit TpWin32BrushEditorDialog(TpBrushEditorController* controller);
    ~TpWin32BrushEditorDialog() override;

    bool resizeBy(int32_t dx, int32_t dy, bool repaint) override;
    INT_PTR onClose() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;
    INT_PTR onInitDialog() override;
    void onMove(int32_t x, int32_t y) override;
    bool onNotify(NMHDR* header, LRESULT& result) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;
    void onDestroy() override;

    TpWin32Dialog* page(Page which) const { return pages_[which].get(); }
    TpWin32Dialog* currentPage() const { return currentPage_; }
    /// The brush icon beside the name (item 1172), once the window exists.
    TpWin32MediaTypeImage* brushIcon() const { return brushIcon_.get(); }
    /// The colourless-blender picture of the meta-parameter page (1042).
    TpWin32TransparentBackgroundImage* colorlessBlenderImage() const {
        return colorlessBlenderImage_.get();
    }
    /// The picture shown beside "Colorless Blender mode".
    static constexpr char16_t kColorlessBlenderPicture[] = u"palette_colorless_blender.png";

    // What the controller's view operations do.
    void renderPreview();
    void renderShape();
    void showParameterCount(int32_t count);
    void layoutCustomPage();
    void setParameterRange(int32_t index, float min, float max, float step);
    void setParameterSlider(int32_t index, float value);
    void setParameterLabel(int32_t index, const ktString::IString& text);
    void setWetnessLabel(const ktString::IString& text);
    void showValue(Row which, float value);
    void setValueRange(Row which, float min, float max);
    void enableWetness(bool on);
    void selectEdge(int32_t index);
    void selectTextureKind(const ktString::IString& type);
    void setCaptureChecked(bool on);
    void setColorlessBlenderChecked(bool on);
    void showRotateToStroke(bool on);
    void showColorSection(bool on) { colorSectionShown_ = on; }
    void addEdgeItem(const ktString::IString& text);
    void addTextureKindItem(const ktString::IString& text);
    void removeTextureKindItem(const ktString::IString& text);
    int32_t selectedTextureKind() const;
    bool isCaptureOn() const;
    /// Puts the window at the saved place, or beside the parent's client
    /// area when its title bar would not show there.
    void placeDialog();
    /// The file name proposed for an export of the brush: the name with
    /// every run of characters that file names cannot hold replaced by one
    /// blank, at most 255 characters; `replaced` tells whether any was.
    static ktString::IString exportFileName(const ktString::IString& brushName, bool* replaced);

private:
    bool showPage(TpWin32Dialog* page);
    void setTicks(TpWin32Dialog* owner, int32_t trackbar);
    void exportBrush();
    int32_t pageHeight(TpWin32Dialog* page) const;
    /// The section header is expanded (its button is down).
    bool sectionExpanded(int32_t header) const;

    TpBrushEditorController* controller_;
    std::unique_ptr<TpWin32Dialog> pages_[kPageCount];
    TpWin32Dialog* currentPage_ = nullptr;
    std::unique_ptr<TpWin32BrushPreview> preview_;
    std::unique_ptr<TpWin32BrushPreview> shapeThumbnail_;
    std::unique_ptr<TpWin32MediaTypeImage> brushIcon_;
    std::unique_ptr<TpWin32TransparentBackgroundImage> colorlessBlenderImage_;
    int32_t lastParameterCount_ = 3;
    bool lastColorlessShown_ = true;
    float parameterStep_[3] = {1.0f, 1.0f, 1.0f};
    float parameterScale_[3] = {1.0f, 1.0f, 1.0f};
    bool colorSectionShown_ = true;
    bool wetnessRowShown_ = true;
};
