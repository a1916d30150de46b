/*
 * Draws the layer pane's title bar from image slices: a left cap, a stretch in the middle and a
 * right cap, composed once into a normal and a highlighted picture. The layout only sets its size
 * and takes input; installRep gives it the look object, which builds the pictures at its first
 * update and again after a reset. Building waits for that update because it reads the item's size
 * and the controller's scale.
 */
#include "Application/PaneViews/LayerPane/TpLayerPaneTitleLayout.h"

#include "Application/Panes/TpPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

namespace {

/// The title's look: two pictures composed from the slices at the first
/// update after it is made or reset, at the pane's scale.
class LayerPaneTileRep : public ktUI::GenericLayoutItemRep {
public:
    explicit LayerPaneTileRep(ktUI::WindowLayoutItem* item)
        : GenericLayoutItemRep("klv.layerPane.titleRep"), item_(item) {
        reset();
    }
    void reset() override {
        // Clearing the mark is enough to have both pictures rebuilt at the next update.
        built_ = false;
        GenericLayoutItemRep::reset();
    }
    void update(ktUI::WindowLayoutItem* item) override {
        if (!built_)
            build();
        GenericLayoutItemRep::update(item);
    }

private:
    void build() {
        static const ktString::IString names[3][4] = {
            {u"LayerEditorTitleLeft.png", u"LayerEditorTitleLeftOver.png",
             u"LayerEditorTitleLeft.png", u"LayerEditorTitleLeft.png"},
            {u"LayerEditorTitleMid.png", u"LayerEditorTitleMidOver.png", u"LayerEditorTitleMid.png",
             u"LayerEditorTitleMid.png"},
            {u"LayerEditorTitleRight.png", u"LayerEditorTitleRightOver.png",
             u"LayerEditorTitleRight.png", u"LayerEditorTitleRight.png"}};
        kt::RefPtr<ktUI::Image> slices[3][4];
        for (int i = 0; i < 3; ++i)
            loadImageSet(names[i], slices[i]);
        float scale = 1.0f;
        // The lookup does not create a controller; without one the scale stays 1.
        if (TpLayerPaneController* controller = existingLayerPaneController())
            scale = controller->scaleFactor();
        // Rounded to the nearest whole factor and never below 1: 1.5 gives 2, and 0.3 gives 1.
        const int s = int(scale + 0.5f) < 1 ? 1 : int(scale + 0.5f);
        int w = 0, h = 0;
        (void)item_->getSize(w, h);
        w *= s;
        h *= s;
        kt::RefPtr<ktUI::Image> made[2];
        // Caps are 6 units wide. An item 150 wide at scale 2 gives a 300 pixel picture, with the
        // middle from 12 to 288 and the right cap at 288.
        for (int state = 0; state < 2; ++state) {
            made[state] = ktUI::imageFromPixels(w, h, nullptr);
            (void)ktUI::drawImageAt(made[state].get(), slices[0][state].get(), 0, 0);
            (void)ktUI::drawImage(made[state].get(), slices[1][state].get(),
                                  ktUI::Rectangle(6 * s, 0, w - 12 * s, h));
            (void)ktUI::drawImageAt(made[state].get(), slices[2][state].get(), w - 6 * s, 0);
        }
        setImages(made[0].get(), made[1].get(), made[1].get(), nullptr);
        built_ = true;
    }

    ktUI::WindowLayoutItem* item_;
    bool built_ = false;
};

} // namespace

TpLayerPaneTitleLayout::TpLayerPaneTitleLayout(const ktString::CString& name, int width, int height)
    : WindowLayout(name, Horizontal) {
    setSize(width, height);
    setInteractive(true);
}

TpLayerPaneTitleLayout::~TpLayerPaneTitleLayout() = default;

void TpLayerPaneTitleLayout::installRep() {
    // A second call would replace the look and throw away its pictures, so it does nothing.
    if (repInstalled_)
        return;
    setRep(new LayerPaneTileRep(this));
    repInstalled_ = true;
}
