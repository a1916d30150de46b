#pragma once

#include "Application/Editors/TpBrushTablet.h"

#include <memory>

class NuvexColorEntry;
class TpNuvexColorBar;
class TpNuvexLibraryController;

/// The middle view of the marker-colour library panel (view 2, 146 x 80
/// points): the library's current colour as a large swatch with its
/// catalogue number and name, and the bar of its complementary colours from
/// which one can be picked; "No Nuvex Color Selected" without a current
/// colour; the colourless blender while the brush editor has chosen it.
/// It follows the library's current colour lazily, at the next draw.
/// Ownership: owned by the library image; the controller outlives it.
/// Threads: UI thread only.
class TpCurrentColorInfoView : public TpBrushTablet {
public:
    static constexpr int32_t kWidth = 146;
    static constexpr int32_t kHeight = 80;

    TpCurrentColorInfoView(TpNuvexLibraryController* controller, int32_t viewId);
    ~TpCurrentColorInfoView() override;

    int32_t width() override { return kWidth; }
    int32_t height() override { return kHeight; }
    int32_t expandedHeight() override { return kHeight; }
    bool containsY(int32_t x, int32_t y) override;
    void setScale(int32_t scale) override;
    /// The large swatch answers with the shown colour's index; else the
    /// complementary bar; -1 while the colourless blender shows.
    int32_t hitTest(int32_t x, int32_t y) override;
    TpStateIcons* iconById(int32_t id) override;
    void updateHotRegions(TpToolTipController* sink) override;
    bool onItemPressed(int32_t id) override;
    void onItemClicked(int32_t id) override;
    void setOrigin(int32_t x, int32_t y) override;
    void clearItems() override {}
    void buildItems() override;
    void draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
              ilImage* background) override;

    /// Shows the colour: texts, large swatch, complementary bar.
    void setCurrentColor(uint32_t packed, const ktString::IString& number,
                         const ktString::IString& name);
    /// The complementary colour under the controller's complementary x.
    NuvexColorEntry* complementaryAt() const;
    /// The base colour name, else the catalogue number.
    static ktString::IString numberText(const NuvexColorEntry& entry);

    /// How wide the texts may be: 143 points, 85 beside a swatch.
    int32_t textWidth() const;
    /// The texts as shown, cut with "..." to the text width.
    const ktString::IString& shownNumber() const { return shownNumber_; }
    const ktString::IString& shownName() const { return shownName_; }
    /// Measures texts instead of the fonts (tests).
    void setTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }
    int32_t shownIndex() const { return shownIndex_; }
    TpNuvexColorBar* complementaryBar() const { return bar_.get(); }
    ilImage* swatchImage() const { return swatch_.get(); }

private:
    void buildImages();
    void renderTexts();
    void buildColorlessImages();
    ilImageRef renderText(const ktString::IString& text, const ktString::IString& font, float size,
                          bool bold, int32_t width, uint32_t rgba, ktString::IString& shown);

    TpNuvexLibraryController* controller_;
    int32_t shownIndex_ = -1;
    int32_t builtScale_ = 0;
    ktString::IString number_;
    ktString::IString name_;
    ktString::IString shownNumber_;
    ktString::IString shownName_;
    ilImageRef numberImage_;
    ilImageRef nameImage_;
    ilImageRef swatch_;
    ilImageRef mask_;
    ilImageRef previewFrame_;
    ilImageRef background_;
    ilImageRef complementaryLabel_;
    ilImageRef emptyLabel_;
    ilImageRef arrow_;
    ilImageRef colorlessImage_;
    ilImageRef colorlessNumber_;
    ilImageRef colorlessLabel_;
    std::unique_ptr<TpNuvexColorBar> bar_;
    TextMeasure measure_;
};
