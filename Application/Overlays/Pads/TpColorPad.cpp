/*
 * Holds the colour puck together as a view group of two children: the indicator with the swatch,
 * and the palette that opens over it while the indicator is hidden. Their callbacks arrive here,
 * where a chosen colour is drawn into the pad's picture and then passed to the controller. Colours
 * from outside come in through `setColor`, which tells no listener. `restoreState` must run before
 * picks reach the application, since it sets the pad's listener.
 */
#include "Application/Overlays/Pads/TpColorPad.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Overlays/Pads/TpColorIndicator.h"
#include "Application/Overlays/Pads/TpColorPadController.h"
#include "Application/Overlays/Pads/TpColorPalette.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"

namespace {

TpColorPad* gColorPad = nullptr;

// Gives a reference to the stored value itself, so `setPosition` saves the place by assigning to
// it.
ktIntPoint& positionPreference() {
    return userPreferencePoint(u"Color Pad Position", ktIntPoint{192, 32767});
}

bool& visibilityPreference() {
    return userPreferenceBool(u"Color Pad Visibility", true);
}

} // namespace

TpColorPad& TpColorPad::instance() {
    if (!gColorPad)
        gColorPad = new TpColorPad();
    return *gColorPad;
}

TpColorPad* TpColorPad::existing() {
    return gColorPad;
}

// The pointer is cleared before the delete, so `existing` gives null while the destructor runs
// instead of a pad half taken down.
void TpColorPad::destroyInstance() {
    TpColorPad* pad = gColorPad;
    gColorPad = nullptr;
    delete pad;
}

TpColorPad::TpColorPad() : TpPadView(TpViewPosition{192, 192}, -1) {
    const ktIntPoint stored = positionPreference();
    // The stored place goes straight into the members: `setPosition` would reach through the
    // children, which do not exist yet.
    x_ = stored.x;
    y_ = stored.y;
    (void)visibilityPreference();
    indicator_ = new TpColorIndicator(position(), 1);
    indicator_->setClickListener(this);
    indicator_->setColorListener(this);
    addChild(indicator_);
    palette_ = new TpColorPalette(position(), 2);
    palette_->setListener(this);
    // The palette hands this on to its picker button, whose clicks therefore go to the controller
    // and not to the pad.
    palette_->setController(getColorPadController());
    addChild(palette_);
    addPreferenceResetHandler(this);
}

TpColorPad::~TpColorPad() {
    removePreferenceResetHandler(this);
    // The canvas view forgets the picture it widened repaints for.
    if (TpLayerStackView* canvas = canvasView())
        canvas->setColorPadImage(nullptr);
    frameImage_.reset();
    frameOverImage_.reset();
}

// Either of the two bits resets both preferences; other masks change nothing. The pad itself is
// not moved or toggled here.
void TpColorPad::onPreferencesReset(int32_t mask) {
    if ((mask & 0x2) || (mask & 0x10)) {
        resetUserPreference(u"Color Pad Position");
        resetUserPreference(u"Color Pad Visibility");
    }
}

// The press is handed out first, since ending the fade shows the indicator again. A press off the
// palette then closes it without waiting for the rest of the fade.
bool TpColorPad::onPenDown(const TpPenEvent& event) {
    const bool took = TpPadView::onPenDown(event);
    if (!palette_->hitTest(event))
        palette_->dismissIfFading();
    return took;
}

void TpColorPad::releaseImages() {
    frameImage_.reset();
    frameOverImage_.reset();
    TpPadView::releaseImages();
}

// The palette shares the pad's centre, so a wider palette gets a negative offset: a pad 95 wide
// and a palette 135 wide give -20.
void TpColorPad::setPosition(const TpViewPosition& p) {
    indicator_->setPosition(p);
    palette_->setPosition(TpViewPosition{p.x + (width() - palette_->width()) / 2,
                                         p.y + (height() - palette_->height()) / 2});
    x_ = p.x;
    y_ = p.y;
    positionPreference() = ktIntPoint{p.x, p.y};
    TpViewGroup::update();
}

// Hiding the pad closes the palette too, while showing it brings back just the swatch.
void TpColorPad::onShownChanged(bool shown) {
    visibilityPreference() = shown;
    indicator_->setShown(shown);
    if (!shown)
        palette_->setShown(false);
}

void TpColorPad::onOverlayImageChanged(ilImage* image) {
    if (TpLayerStackView* canvas = canvasView())
        canvas->setColorPadImage(image);
}

// Both states may start from the same picture, because `composeImages` clears it before drawing
// the swatch and the state's own frame.
std::vector<ktString::IString> TpColorPad::padImageNames() {
    return {u"color_puck_base.png", u"color_puck_base.png"};
}

// State 2 draws into the over picture with the over frame, any other state into the base picture.
// The frame goes on last so that it covers the swatch's edge. Without a swatch or a target nothing
// is drawn.
void TpColorPad::composeImages(int32_t state) {
    (void)loadImages();
    if (!frameImage_ || !frameOverImage_) {
        const ScopedResourceScale scale(isHighResolutionDisplay());
        frameImage_ = ktResourceManager::instance()->loadImage(u"color_puck.png");
        frameOverImage_ = ktResourceManager::instance()->loadImage(u"color_puck_over.png");
    }
    (void)indicator_->loadImages();
    ilImage* swatch = indicator_->swatch();
    if (!swatch)
        return;
    ilImage* target = state == 2 ? overImage_.get() : baseImage_.get();
    if (!target)
        return;
    TpPadImages::clear(target);
    TpPadImages::blendOver(target, swatch);
    TpPadImages::blendOver(target, state == 2 ? frameOverImage_.get() : frameImage_.get());
}

void TpColorPad::setColor(const ktColor& color) {
    indicator_->setColor(color);
    palette_->setColor(color);
    composeImages(state_);
    update();
}

void TpColorPad::restoreState() {
    render();
    padListener_ = getColorPadController();
    // Toggling is relative, so it is done just when the pad differs from its preference.
    if (visibilityPreference() != isShown())
        toggleShown();
}

void TpColorPad::onClick(TpView* view) {
    if (view != indicator_)
        return;
    indicator_->setShown(false);
    // The palette may still hold an older colour, as commits from a swatch drag go to the
    // indicator alone; it is brought up to date before it shows.
    palette_->setColor(indicator_->currentColorValue());
    palette_->setShown(true);
    update();
}

// The listener comes last, when the pad already shows the colour. For a swatch drag the indicator
// holds it already and its `setColor` returns early.
void TpColorPad::takeColor(const ktColor& color, bool showPalette) {
    indicator_->setColor(color);
    composeImages(state_);
    render();
    indicator_->update();
    if (showPalette)
        palette_->update();
    if (padListener_)
        padListener_->onPadColorChanged(color);
}

void TpColorPad::onPaletteColorPicked(const ktColor& color) {
    // The palette shows its own pick once the pen is up; drawing it here as
    // well would draw it twice for one pick.
    takeColor(color, false);
}

void TpColorPad::onColorCommitted(const ktColor& color) {
    takeColor(color, true);
}

// Reached from the palette after it hid itself, and from the controller on a picker click while
// the palette still shows, which is why it is hidden here as well.
void TpColorPad::onPaletteClosed() {
    indicator_->setShown(true);
    if (isShown())
        palette_->setShown(false);
}

// The colour is not needed, since the indicator has already drawn the split into its swatch. The
// application hears nothing until the commit.
void TpColorPad::onColorPreview(const ktColor& color) {
    (void)color;
    composeImages(state_);
    update();
}
