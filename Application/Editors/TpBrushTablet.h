#pragma once

#include "Application/Editors/TpIconImage.h"
#include "Application/Overlays/MarkingMenu/ktHotRegion.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <functional>
#include <memory>

class ImageBlender;
class TpStateIconList;
class TpToolTipController;
class ilImage;

/// One tablet of a palette: a title header with an arrow that folds the
/// tablet, over a grid of state icons (one per brush, colour or command).
/// It works out its own geometry in points (pixels are points times its
/// scale), keeps hot regions for hit tests, gives tool tips to a sink,
/// renders its title and draws itself into a palette's image.
///
/// Coordinates follow the paint core's images: y grows upward and the
/// origin is the tablet's top-left corner, so its content lies below it.
/// The header arrows have ids of their own, made from the tablet's index,
/// so that a palette of many tablets tells them apart.
/// Threads: UI thread only.
class TpBrushTablet : public TpIconImage {
public:
    /// Header flag: the tablet has a title header.
    static constexpr int32_t kHasHeader = 1;
    /// Header styles: the arrow centred without a title, or the arrow at the
    /// right end after the title.
    static constexpr int32_t kCentredArrow = 1;
    static constexpr int32_t kTitledArrow = 2;
    /// Header height, gap between cells, and the smallest height.
    static constexpr int32_t kHeaderHeight = 17;
    static constexpr int32_t kGap = 3;
    /// First header id: the expand arrow of tablet i is kFirstHeaderId + 2i,
    /// its collapse arrow the next id.
    static constexpr int32_t kFirstHeaderId = 0xFFFFD0;

    /// Measures a text's width in pixels (the label's font and size).
    using TextMeasure = std::function<int32_t(const ktString::IString&)>;

    /// A tablet without cells, for a palette that keeps tablets of its own.
    TpBrushTablet();
    TpBrushTablet(int32_t index, int32_t cellWidth, int32_t cellHeight, int32_t itemCount,
                  int32_t columns, int32_t headerFlags, int32_t headerStyle);
    /// The same at (x, y), its header arrows made at once when it has one.
    TpBrushTablet(int32_t index, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                  int32_t itemCount, int32_t columns, int32_t headerFlags, int32_t headerStyle);
    ~TpBrushTablet() override;
    TpBrushTablet(const TpBrushTablet&) = delete;
    TpBrushTablet& operator=(const TpBrushTablet&) = delete;

    void invalidate() override { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

    // Geometry, in points; the pixel forms times the scale.
    virtual int32_t expandedHeight();
    virtual int32_t width();
    virtual int32_t height();
    virtual int32_t minimumHeight();
    virtual int32_t pixelWidth();
    virtual int32_t pixelExpandedHeight();
    virtual int32_t pixelHeight();
    virtual int32_t pixelMinimumHeight();
    /// The number of cells the tablet is laid out for (and takes).
    virtual void setItemCount(int32_t count);
    virtual int32_t heightFor(bool expanded);
    /// Where the icon of cell i goes (its lower-left corner) for a tablet
    /// at (x, y).
    virtual void cellOrigin(int32_t x, int32_t y, int32_t i, int32_t& cx, int32_t& cy);
    virtual void headerIconOrigin(int32_t& hx, int32_t& hy);
    /// Whether the row y falls in the tablet's band (x is not looked at).
    virtual bool containsY(int32_t x, int32_t y);

    // Hot regions and ids.
    /// Rebuilds the regions (header arrow, then each shown icon) and gives
    /// the sink a tool tip for each.
    virtual void updateHotRegions(TpToolTipController* sink);
    /// The id under the point, -1 when none.
    virtual int32_t hitTest(int32_t x, int32_t y);
    virtual void addHotRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
    /// The header arrow for either header id, else the listed icon.
    virtual TpStateIcons* iconById(int32_t id);
    virtual bool isCollapseId(int32_t id);
    virtual bool isExpandId(int32_t id);
    virtual bool isHeaderId(int32_t id);
    virtual void onItemClicked(int32_t id);
    virtual bool onItemPressed(int32_t id);
    virtual ktString::IString name();
    /// An expand id unfolds, a collapse id folds; true.
    virtual bool handleHeaderClick(int32_t id);
    virtual void setExpanded(bool expanded);
    /// Moves the tablet, its header arrows and (when unfolded) its icons.
    virtual void setOrigin(int32_t x, int32_t y);
    /// Draws the tablet at (x, y) into the target through the blender; the
    /// background is for subclasses.
    virtual void draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
                      ilImage* background);
    virtual int32_t index() { return index_; }
    /// The icons actually listed.
    virtual int32_t itemCount();
    virtual void clearItems() {}
    virtual void buildItems() {}
    virtual void setScale(int32_t scale) { scale_ = scale; }
    /// Makes both header arrows at the header place of a tablet at (x, y).
    virtual void createHeaderIcons(int32_t x, int32_t y);
    /// The brush's name for the tool tip of an icon.
    virtual ktString::IString tooltipFor(int32_t id);
    /// Loads what the current scale needs (arrows, title, strips).
    virtual void loadImages();

    /// One line of text on a clear image of maxWidth x height pixels, at
    /// (2, 2), cut with "..." when too wide, centred when asked and narrower.
    static ilImageRef renderLabel(const ktString::IString& text, int32_t maxWidth, uint32_t rgba,
                                  float fontSize, int32_t height, const ktString::IString& fontName,
                                  bool centred);
    /// The text cut to fit maxWidth with "...": first by the ratio of the
    /// widths, then one character at a time; never less than "...".
    static ktString::IString shortenLabel(const ktString::IString& text, int32_t maxWidth,
                                          const TextMeasure& measure);
    /// A 4-channel image `width` wide in which every row repeats the
    /// strip's pixel of that row.
    static ilImageRef stretchToWidth(int32_t width, ilImage* strip);

    int32_t columns() const { return columns_; }
    int32_t originX() const { return originX_; }
    int32_t originY() const { return originY_; }
    int32_t cellWidth() const { return cellWidth_; }
    int32_t cellHeight() const { return cellHeight_; }
    int32_t scale() const { return scale_; }
    int32_t headerFlags() const { return headerFlags_; }
    int32_t headerStyle() const { return headerStyle_; }
    bool hasHeader() const { return (headerFlags_ & kHasHeader) != 0; }
    bool isExpanded() const { return expanded_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    /// The collapse arrow while unfolded, the expand arrow while folded.
    TpStateIcons* headerIcon() const { return expanded_ ? collapseIcon_ : expandIcon_; }
    void setHeaderTooltips(const ktString::IString& expanded, const ktString::IString& collapsed);
    void setTitle(const ktString::IString& title);
    void setBackgroundImageName(const ktString::IString& name);
    void setActiveBackgroundImageName(const ktString::IString& name);
    /// Puts a new icon in the next free cell; an icon beyond the tablet's
    /// cells is dropped. True.
    bool addIcon(int32_t id, const ktString::IString& normal, const ktString::IString& over,
                 const ktString::IString& pressed);
    TpStateIconList* icons() const { return icons_.get(); }
    const ktHotRegion& hotRegions() const { return hotRegions_; }
    /// Images loaded for testing what was drawn and when.
    ilImage* titleImage() const { return titleImage_.get(); }
    int32_t cachedScale() const { return cachedScale_; }
    /// Counts every image load, so that a test can tell a reload.
    static int32_t imageLoads();

protected:
    int32_t rows() const;
    void drawHeader(int32_t x, int32_t y, ImageBlender& blender, ilImage* target);
    /// Copies the whole image with its lower-left corner at (x, y) pixels.
    static void blendImage(ImageBlender& blender, ilImage* image, int32_t x, int32_t y);
    static void fillBand(ImageBlender& blender, ilImage* target, int32_t y, int32_t height,
                         uint8_t r, uint8_t g, uint8_t b);
    static ilImageRef loadNamed(const ktString::IString& name, int32_t scale);

    int32_t itemCount_ = -1;
    int32_t columns_ = -1;
    int32_t originX_ = -1;
    int32_t originY_ = -1;
    int32_t cellWidth_ = -1;
    int32_t cellHeight_ = -1;
    int32_t index_ = -1;
    bool dirty_ = false;
    bool expanded_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    ktString::IString title_;
    TpStateIcons* expandIcon_ = nullptr;
    TpStateIcons* collapseIcon_ = nullptr;
    ilImageRef titleImage_;
    std::unique_ptr<TpStateIconList> icons_;
    ilImageRef expandImages_[4];
    ilImageRef collapseImages_[4];
    ilImageRef normalStrip_;
    ilImageRef activeStrip_;
    ilImageRef selectedStrip_;
    int32_t cachedScale_ = 0;
    ktHotRegion hotRegions_;
    int32_t headerFlags_ = 3;
    int32_t headerStyle_ = kTitledArrow;
    ktString::IString expandedTooltip_;
    ktString::IString collapsedTooltip_;
    ktString::IString normalStripName_;
    ktString::IString activeStripName_;
    int32_t scale_ = 1;
};
