#pragma once

#include "Application/Selection/TpRectSelect.h"

/// The crop tool, tool 16 ("CropTool"): the rectangle tool with plain
/// selections and an on-canvas button, 15 units beside the selection's
/// upper-right corner, that crops the canvas to the selection with one tap.
/// The button is present from the first layout after activation, fully
/// transparent until a croppable selection exists; its hover picture shows
/// while the pen is on it over an editable layer.
/// Ownership: the tool manager. Threads: UI thread.
class TpRectCrop : public TpRectSelect {
public:
    static constexpr int kId = 16;
    static constexpr int32_t kButtonMargin = 15;

    explicit TpRectCrop(ktToolManager* manager);
    ~TpRectCrop() override;

    int id() const override { return kId; }
    const char* name() const override { return "CropTool"; }
    ktString::IString modeImageName() const override;
    bool activate() override;
    bool deactivate() override;
    void updateCursor(float x, float y) override;
    void penDown(float x, float y) override;
    void penUp(float x, float y) override;

    /// A plain selection (being adjusted or not) with a positive size.
    bool hasCropSelection() const;
    /// Hides the puck, crops, resets and lays the button out again.
    void cropNow();
    /// With a selection, the button is laid out again for the view as it
    /// is now; the tool need not be connected to the view's signals.
    void updateOverlayPosition();
    /// The button's lower-left corner (view pixels) of the last layout.
    int32_t buttonX() const { return buttonX_; }
    int32_t buttonY() const { return buttonY_; }
    bool buttonHot() const { return buttonHot_; }
    /// The button's picture (null until the first layout).
    ilImage* buttonImage() const { return buttonImage_.get(); }
    /// The button's place for a selection box and button size (view).
    static void buttonPlace(const ImageBox& box, int32_t width, int32_t height, int32_t viewWidth,
                            int32_t viewHeight, int32_t& x, int32_t& y);

protected:
    void layoutButtons() override;
    bool hitsButton(float x, float y) const override;
    TpSelectActionBase* createAction() override;
    int32_t ownCursor() const override { return TpCanvasCursor::Crop; }

private:
    void loadButtonImages();

    ilImageRef buttonImage_;
    ilImageRef buttonHoverImage_;
    int32_t buttonX_ = 0, buttonY_ = 0;
    bool buttonHot_ = false;
};
