/*
 * Runs the brush editor: it works on a copy of a brush's parameters and sends edits on through the
 * port. loadFromCurrentBrush fills three copies, the one being edited, the one Cancel returns to
 * and the one Reset returns to, and has to run before the setters. A setter stores its value in
 * the edited copy, applies it to the brush and, for a slider, updates the control. A custom tip
 * exposes stamp fields directly, while other media expose up to three meta parameters from which
 * stamp fields are derived. Capture, export and personalizing use the same edited copy.
 */
#include "Application/Editors/TpBrushEditorController.h"

#include <memory>

#include "Application/BrushTool/Model/BrushCurves.h"
#include "Application/BrushTool/Model/BrushLabels.h"
#include "Application/Editors/TpBrushEditorPort.h"
#include "Application/Editors/TpBrushPersonalizationController.h"
#include "Application/Editors/TpTextureIconMaker.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Document/TpSketchWindowController.h"

using ktString::IString;

namespace {

// Every comparison with NaN is false, so the negated test sends it to lo, where a plain v < lo
// would let it through. With limits 0.1 and 10, NaN and -5 give 0.1 and 12 gives 10.
float clampEditorValue(float v, float lo, float hi) {
    // A value that is not a number takes the minimum, so a bad slider or
    // tool value can never reach the brush.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

constexpr float kMinRadiusLimit = 0.1f;
constexpr float kMinOpacityLimit = 0.01f;
// Link ratios treat a value within this of the lower limit as "at the
// limit": a brush whose both ends sit there keeps them together.
constexpr float kRadiusLinkBound = 0.1001f;
// Slightly above the limit itself, so a value clamped to the limit and rounded as a float still
// counts as at it.
constexpr float kOpacityLinkBound = 0.01001f;

// Zero means the two ends are not linked. Ends of 2 and 8 give 0.25, both at the limit give 1, and
// one at the limit with the other above it gives 0. The division happens only with maxValue above
// the bound, so it cannot divide by zero.
float linkRatio(float minValue, float maxValue, float bound) {
    if (minValue <= bound && maxValue <= bound)
        return 1.0f;
    if (minValue > bound && maxValue > bound)
        return minValue / maxValue;
    return 0.0f;
}

} // namespace

TpBrushEditorController::TpBrushEditorController(TpBrushEditorPort* port) : port_(port) {
    addPreferenceResetHandler(this);
}

TpBrushEditorController::~TpBrushEditorController() {
    // Without this the preference reset would still call the destroyed controller.
    removePreferenceResetHandler(this);
}

bool TpBrushEditorController::isColorlessBlenderTip() const {
    return isNuvexTip() && edited_.stampBlendStyle == 4;
}

bool TpBrushEditorController::isNuvexTip() const {
    return edited_.mediaType >= 14 && edited_.mediaType <= 17;
}

bool TpBrushEditorController::isSmudgeBlend() const {
    return edited_.stampBlendStyle == 2;
}

bool TpBrushEditorController::isAcrylicBlend() const {
    return edited_.stampBlendStyle == 3;
}

bool TpBrushEditorController::isColorlessBlend() const {
    return edited_.stampBlendStyle == 4;
}

bool TpBrushEditorController::isMarkerBlend() const {
    return edited_.stampBlendStyle == 1 || edited_.useMarkerBlend;
}

void TpBrushEditorController::onColorChanged(const ktColor&, int32_t) {
    reloadControls(false);
}

IString TpBrushEditorController::text(const char16_t* english) const {
    return port_->localized(english);
}

// These ranges repeat the limits that the setters clamp to. When one changes, the other must
// follow, or a slider offers values the setter will not store.
void TpBrushEditorController::initControls() {
    setMaxRadiusRange(kMinRadiusLimit, kMaxBrushRadius);
    setMinRadiusRange(kMinRadiusLimit, kMaxBrushRadius);
    setMaxOpacityRange(kMinOpacityLimit, 1.0f);
    setMinOpacityRange(kMinOpacityLimit, 1.0f);
    setSquishRange(0.01f, 1.0f);
    setAngleRange(0.0f, 360.0f);
    setSpacingRange(0.1f, 10.0f);
    setSpacingNoiseRange(0.0f, 20.0f);
    setOpacityJitterRange(0.0f, 20.0f);
    setRadiusJitterRange(0.0f, 20.0f);
    setHueJitterRange(0.0f, 180.0f);
    setSaturationJitterRange(0.0f, 100.0f);
    setLightnessJitterRange(0.0f, 100.0f);
    setRotationJitterRange(0.0f, 180.0f);
    setWetnessRange(0.0f, 1.0f);
    // The order gives the indices that setEdgeIndex and edgeIndexForProfile use: 0, 1 and 2.
    addEdgeItem(text(u"Soft"));
    addEdgeItem(text(u"Solid"));
    addEdgeItem(text(u"Hard"));
    addTextureKindItem(text(u"Shape"));
    addTextureKindItem(text(u"Shape + Colors"));
}

void TpBrushEditorController::loadFromCurrentBrush() {
    // The id is kept from here on: later stores, names and icons use it rather than asking the
    // port which brush is current.
    currentBrushId_ = port_->currentBrushId();
    // The editor edits the brush in use. Until a preset is chosen that is
    // the starting brush, which no preset holds: its edits stay with it,
    // and Cancel or Reset give it back as it was.
    editsPreset_ = port_->isPresetInUse();
    edited_ = editsPreset_ ? port_->parameters(currentBrushId_) : port_->brushInUse();
    // The point Cancel returns to. For the starting brush the Reset copy is this same state, so
    // Cancel and Reset agree until an edit is saved.
    saved_ = edited_;
    defaults_ = editsPreset_ ? port_->defaultParameters(currentBrushId_) : edited_;
    updateNuvexLibraryState();
    // The flood fill brushes paint through their own tool: it must not
    // keep running while the editor changes their tolerance.
    if (port_->isFloodFill(currentBrushId_))
        port_->suspendCurrentTool();
}

void TpBrushEditorController::applyToCurrentBrush() {
    // A preset is stored to only if the edit began on a preset and one is still in use; otherwise
    // the values go straight to the brush in use and no preset is stored.
    if (editsPreset_ && port_->isPresetInUse()) {
        port_->storeParameters(currentBrushId_, edited_);
        port_->selectBrushPreset(currentBrushId_);
    } else {
        port_->setBrushInUse(edited_);
    }
    port_->showBrushPane(false, true);
    updateNuvexLibraryState();
}

void TpBrushEditorController::saveChanges() {
    // The edits are already on the brush, since the setters apply them at once; this only moves
    // the point Cancel returns to.
    saved_ = edited_;
}

void TpBrushEditorController::revertChanges() {
    edited_ = saved_;
    applyToCurrentBrush();
    reloadControls(false);
    port_->refreshPenPressureDialog();
}

void TpBrushEditorController::resetToDefaults() {
    // saved_ stays as it is, so a Cancel after a Reset still returns to the last saved values.
    edited_ = defaults_;
    applyToCurrentBrush();
    reloadControls(false);
    port_->showBrushPane(true, true);
    port_->refreshPenPressureDialog();
}

void TpBrushEditorController::refreshMetaSlots() {
    // All three slots are emptied first, so a medium with fewer sliders keeps no name from the one
    // before.
    for (int32_t i = 0; i < 3; ++i) {
        metaParameterNames_[i] = nullptr;
        metaParameterLabels_[i] = IString();
    }
    for (int32_t i = 0; i < 3; ++i) {
        IString label;
        const char16_t* key = metaParameterSlider(edited_.mediaType, i, label);
        // Slots are filled from 0 without gaps; reloadMetaPage relies on it and stops at the first
        // empty one.
        if (!key)
            break;
        metaParameterNames_[i] = key;
        metaParameterLabels_[i] = label;
    }
}

void TpBrushEditorController::reloadControls(bool force) {
    // Even a hidden editor needs the slots: parameterValue and setParameterValue find their meta
    // parameter through them. The custom page does not fill them, as custom tips are addressed by
    // fixed index.
    if (!force && !isShown()) {
        refreshMetaSlots();
        return;
    }
    if (edited_.mediaType == kMediaCustom)
        reloadCustomPage();
    else
        reloadMetaPage();
    setBrushName(port_->displayName(currentBrushId_));
    reloadIcon();
    showEditButton(port_->hasPreset(currentBrushId_));
    refreshPreview();
    if (edited_.mediaType == kMediaCustom)
        refreshPreviewAndShape();
}

void TpBrushEditorController::reloadCustomPage() {
    const TpBrushParameters& p = edited_;
    showMaxRadius(p.maxRadius);
    showMinRadius(p.minRadius);
    showMaxOpacity(p.maxOpacity);
    showMinOpacity(p.minOpacity);
    showSquish(p.squish);
    showAngle(p.angle);
    showSpacing(p.spacingBias);
    showSpacingNoise(p.spacingNoise);
    showRotationJitter(p.rotationJitter);
    showOpacityJitter(p.opacityJitter);
    showRadiusJitter(p.radiusJitter);
    showColorSection(p.paintOpacity != 0.0f);
    showHueJitter(p.colorJitterH);
    showSaturationJitter(p.colorJitterS);
    showLightnessJitter(p.colorJitterL);
    enableWetness(p.stampBlendStyle != 0 || p.useMarkerBlend);
    // One slider stands for two fields: wetness for styles 0 and 1, strength for 2 to 4. An
    // unknown style leaves value and label as they were.
    switch (p.stampBlendStyle) {
    case 0:
    case 1:
        showWetness(p.wetness);
        setWetnessLabel(0, text(u"Wetness:"));
        break;
    case 2:
        showWetness(p.strength);
        setWetnessLabel(0, text(u"Strength:"));
        break;
    case 3:
        showWetness(p.strength);
        setWetnessLabel(0, text(u"Paint Load:"));
        break;
    case 4:
        showWetness(p.strength);
        setWetnessLabel(0, text(u"Colorless blender:"));
        break;
    default:
        break;
    }
    selectEdge(edgeIndexForProfile(p.profile));
    showRotateToStroke(p.rotateToStroke);
    // Smearing and the smudge-like blends take the colour from the canvas:
    // a texture's own colours would have nothing to do.
    const IString shapeAndColors = text(u"Shape + Colors");
    if (p.smear || p.eraser || isSmudgeBlend() || isAcrylicBlend() || isColorlessBlend())
        removeTextureKindItem(shapeAndColors);
    else
        addTextureKindItem(shapeAndColors);
    selectTextureKind(p.customBrushType);
    layoutCustomPage();
}

void TpBrushEditorController::reloadMetaPage() {
    refreshMetaSlots();
    int32_t count = 0;
    for (int32_t i = 0; i < 3 && metaParameterNames_[i]; ++i) {
        const TpBrushMetaParameter& meta = edited_.metaParameters[IString(metaParameterNames_[i])];
        const float top = meta.maxValue < kMaxBrushRadius ? meta.maxValue : kMaxBrushRadius;
        setParameterRange(i, meta.minValue, top, meta.stepValue);
        showMetaParameter(i, meta.value);
        ++count;
    }
    setColorlessBlenderChecked(isColorlessBlenderTip());
    showParameterCount(count);
}

void TpBrushEditorController::showMetaParameter(int32_t index, float value) {
    IString label;
    if (index >= 0 && index < 3 && metaParameterNames_[index]) {
        label = metaParameterLabels_[index];
        label.append(u" ");
        label.append(
            formatMetaParameterValue(edited_.mediaType, metaParameterNames_[index], value));
    } else {
        label.format(u"%.1f", static_cast<double>(value));
    }
    setParameterSlider(index, value);
    setParameterLabel(index, label);
}

void TpBrushEditorController::showDefaultIcon() {
    (void)setBrushIcon(port_->defaultIconFile(edited_));
}

// Picks the icon in order: the texture's own if it is wanted and a texture is named, otherwise the
// personalized one, otherwise the default. A texture icon that is missing or will not load goes
// straight to the default, without trying the personalized one.
void TpBrushEditorController::reloadIcon() {
    if (!edited_.useTextureIcon || edited_.customBrushName.isEmpty()) {
        if (edited_.personalizedIcon.isEmpty()) {
            showDefaultIcon();
            return;
        }
        const IString file = port_->iconFile(edited_.personalizedIcon);
        if (file.isEmpty() || !setBrushIcon(file))
            showDefaultIcon();
        return;
    }
    // A shape icon is painted in the brush colour, so it is made again
    // whenever the editor shows it.
    if (edited_.customBrushType.compareNoCase(IString(u"shape")) == 0)
        port_->makeShapeIcons(edited_.customBrushName);
    const IString file = port_->textureIconFile(edited_.customBrushName);
    if (file.isEmpty() || !setBrushIcon(file))
        showDefaultIcon();
}

void TpBrushEditorController::setMaxRadius(float v) {
    v = clampEditorValue(v, kMinRadiusLimit, kMaxBrushRadius);
    edited_.maxRadius = v;
    applyToCurrentBrush();
    showMaxRadius(v);
    // Keeps minRadius at or below maxRadius. With ends 6 and 10, a maximum of 4 calls
    // setMinRadius(4), which finds the maximum not below 4 and stops, so the two setters cannot
    // call each other forever.
    if (edited_.minRadius > v)
        setMinRadius(v);
    port_->refreshPenPressureDialog();
}

void TpBrushEditorController::setMinRadius(float v) {
    v = clampEditorValue(v, kMinRadiusLimit, kMaxBrushRadius);
    edited_.minRadius = v;
    applyToCurrentBrush();
    showMinRadius(v);
    if (edited_.maxRadius < v)
        setMaxRadius(v);
    port_->refreshPenPressureDialog();
}

void TpBrushEditorController::setMaxOpacity(float v) {
    v = clampEditorValue(v, kMinOpacityLimit, 1.0f);
    edited_.maxOpacity = v;
    applyToCurrentBrush();
    showMaxOpacity(v);
    // The same pairing as for the radii: from 0.5 and 0.9, a maximum of 0.3 brings the minimum to
    // 0.3.
    if (edited_.minOpacity > v)
        setMinOpacity(v);
    port_->refreshPenPressureDialog();
}

void TpBrushEditorController::setMinOpacity(float v) {
    v = clampEditorValue(v, kMinOpacityLimit, 1.0f);
    edited_.minOpacity = v;
    applyToCurrentBrush();
    showMinOpacity(v);
    if (edited_.maxOpacity < v)
        setMaxOpacity(v);
    port_->refreshPenPressureDialog();
}

// For fields with no partner to keep in order: clamp, store, apply, show. Unlike the radius and
// opacity setters these do not refresh the pen pressure dialog, and their limits must match
// initControls.
#define KT_BRUSH_EDITOR_SETTER(setter, field, lo, hi, shower)                                      \
    void TpBrushEditorController::setter(float v) {                                                \
        v = clampEditorValue(v, lo, hi);                                                           \
        edited_.field = v;                                                                         \
        applyToCurrentBrush();                                                                     \
        shower(v);                                                                                 \
    }

// For example setSquish(0) stores 0.01 and setAngle(400) stores 360: angles are cut off, not
// wrapped round.
KT_BRUSH_EDITOR_SETTER(setSquish, squish, 0.01f, 1.0f, showSquish)
KT_BRUSH_EDITOR_SETTER(setAngle, angle, 0.0f, 360.0f, showAngle)
KT_BRUSH_EDITOR_SETTER(setSpacing, spacingBias, 0.1f, 10.0f, showSpacing)
KT_BRUSH_EDITOR_SETTER(setSpacingNoise, spacingNoise, 0.0f, 20.0f, showSpacingNoise)
KT_BRUSH_EDITOR_SETTER(setOpacityJitter, opacityJitter, 0.0f, 20.0f, showOpacityJitter)
KT_BRUSH_EDITOR_SETTER(setRadiusJitter, radiusJitter, 0.0f, 20.0f, showRadiusJitter)
KT_BRUSH_EDITOR_SETTER(setHueJitter, colorJitterH, 0.0f, 180.0f, showHueJitter)
KT_BRUSH_EDITOR_SETTER(setSaturationJitter, colorJitterS, 0.0f, 100.0f, showSaturationJitter)
KT_BRUSH_EDITOR_SETTER(setLightnessJitter, colorJitterL, 0.0f, 100.0f, showLightnessJitter)
KT_BRUSH_EDITOR_SETTER(setRotationJitter, rotationJitter, 0.0f, 180.0f, showRotationJitter)

#undef KT_BRUSH_EDITOR_SETTER

void TpBrushEditorController::setWetness(float v) {
    v = clampEditorValue(v, 0.0f, 1.0f);
    // The flag and the style are tested separately, so with the flag on and style 2 the value goes
    // to both fields.
    if (edited_.useMarkerBlend)
        edited_.wetness = v;
    const int32_t style = edited_.stampBlendStyle;
    if (style == 2 || style == 3 || style == 4)
        edited_.strength = v;
    applyToCurrentBrush();
    showWetness(v);
}

void TpBrushEditorController::setEdgeIndex(int32_t index) {
    edited_.profile = index == 0 ? 0 : index == 2 ? 4 : 2;
    applyToCurrentBrush();
}

int32_t TpBrushEditorController::edgeIndexForProfile(int32_t profile) {
    // Profiles other than 0 and 4 show as the middle edge, so 3 shows as index 1 and is stored as
    // 2 if that edge is picked again.
    return profile == 0 ? 0 : profile == 4 ? 2 : 1;
}

void TpBrushEditorController::setRotateToStroke(bool on) {
    edited_.rotateToStroke = on;
    applyToCurrentBrush();
}

void TpBrushEditorController::setColorlessBlender(bool on) {
    // Switching off does not bring back an earlier style: it gives style 1 with the marker flag
    // set.
    edited_.stampBlendStyle = on ? 4 : 1;
    edited_.useMarkerBlend = !on;
    applyToCurrentBrush();
    setColorlessBlenderChecked(on);
    // The colourless stamp keeps its own renderer while it is on.
    if (!on)
        port_->refreshStampRenderer();
}

TpBrushMetaParameter* TpBrushEditorController::metaSlot(int32_t index) {
    if (index < 0 || index > 2 || !metaParameterNames_[index])
        return nullptr;
    // Points into edited_, so it must not be kept once edited_ is assigned again. A null return
    // stands for a bad index or an empty slot.
    return &edited_.metaParameters[IString(metaParameterNames_[index])];
}

float TpBrushEditorController::parameterValue(int32_t index) {
    if (edited_.mediaType == kMediaCustom) {
        switch (index) {
        case 0:
            return edited_.maxRadius;
        case 1:
            return edited_.minRadius;
        case 2:
            return edited_.maxOpacity;
        case 3:
            return edited_.minOpacity;
        case 4:
            return edited_.squish;
        case 5:
            return edited_.angle;
        default:
            return 1.0f;
        }
    }
    const TpBrushMetaParameter* meta = metaSlot(index);
    return meta ? meta->value : 0.0f;
}

float TpBrushEditorController::parameterRange(int32_t index) {
    // For a custom tip each index has a fixed figure; for a meta slot the result is the distance
    // between the limits, so 0.5 to 20 gives 19.5.
    if (edited_.mediaType == kMediaCustom) {
        if (index == 0 || index == 1)
            return kMaxBrushRadius;
        if (index == 2 || index == 3)
            return 1.0f;
        return 100.0f;
    }
    const TpBrushMetaParameter* meta = metaSlot(index);
    return meta ? meta->maxValue - meta->minValue : 0.0f;
}

void TpBrushEditorController::setParameterValue(int32_t index, float value, bool refresh) {
    if (edited_.mediaType == kMediaCustom) {
        switch (index) {
        case 0:
            setMaxRadius(value);
            // The minimum keeps the share it had at beginSizeEdit. With 2 and 8 the ratio is 0.25,
            // so a maximum of 1 first pulls the minimum to 1 and then sets it to 0.25. A ratio of
            // 0 leaves the minimum to setMaxRadius alone.
            if (linkSizes_ && radiusLinkRatio_ > 0.0f)
                setMinRadius(radiusLinkRatio_ * value);
            break;
        case 1:
            setMinRadius(value);
            break;
        case 2:
            setMaxOpacity(value);
            if (linkSizes_ && opacityLinkRatio_ > 0.0f)
                setMinOpacity(opacityLinkRatio_ * value);
            break;
        case 3:
            setMinOpacity(value);
            break;
        case 4:
            setSquish(value);
            break;
        case 5:
            setAngle(value);
            break;
        default:
            break;
        }
    } else if (TpBrushMetaParameter* meta = metaSlot(index)) {
        value = clampEditorValue(value, meta->minValue, meta->maxValue);
        meta->value = value;
        // The stamp follows the meta parameters from the factory record, so
        // repeated edits never drift from what the curves give.
        TpBrushParameters derived = defaults_;
        // meta points into edited_, so this copy already holds the new value along with the other
        // sliders' values.
        derived.metaParameters = edited_.metaParameters;
        applyMetaParameters(derived);
        // Only these fields are taken over, so the edited name, icon, jitter and the rest are not
        // reset to the factory values.
        edited_.minRadius = derived.minRadius;
        edited_.maxRadius = derived.maxRadius;
        edited_.minOpacity = derived.minOpacity;
        edited_.maxOpacity = derived.maxOpacity;
        edited_.squish = derived.squish;
        edited_.angle = derived.angle;
        edited_.spacingBias = derived.spacingBias;
        edited_.strength = derived.strength;
        edited_.blending = derived.blending;
        // Only for media 20 to 22 is the derived blend style taken over; elsewhere the style in
        // edited_ stands, such as one chosen by setColorlessBlender.
        if (edited_.mediaType >= 20 && edited_.mediaType <= 22)
            edited_.stampBlendStyle = derived.stampBlendStyle;
        applyToCurrentBrush();
        showMetaParameter(index, value);
    } else {
        return;
    }
    port_->refreshPenPressureDialog();
    if (refresh && isShown())
        refreshPreview();
}

void TpBrushEditorController::beginSizeEdit() {
    radiusLinkRatio_ = 0.0f;
    opacityLinkRatio_ = 0.0f;
    linkSizes_ = true;
    if (edited_.mediaType != kMediaCustom)
        return;
    // Taken once, at the start of the edit: worked out anew at each step, the ratio would be
    // spoiled as soon as the minimum is clamped to its limit.
    radiusLinkRatio_ = linkRatio(edited_.minRadius, edited_.maxRadius, kRadiusLinkBound);
    opacityLinkRatio_ = linkRatio(edited_.minOpacity, edited_.maxOpacity, kOpacityLinkBound);
}

void TpBrushEditorController::endSizeEdit() {
    radiusLinkRatio_ = 0.0f;
    opacityLinkRatio_ = 0.0f;
    linkSizes_ = false;
}

void TpBrushEditorController::setCaptureMode(int32_t kind) {
    // Pending tool edits are committed before the tool is suspended or the mode changes. Kind 0
    // suspends nothing here.
    port_->commitToolEdits();
    if (kind != 0)
        port_->suspendCurrentTool();
    port_->setCaptureMode(kind);
}

void TpBrushEditorController::cancelCapture() {
    setCaptureChecked(false);
    setCaptureMode(0);
    // Reads the brush again, so saved_ moves too: a later Cancel returns to this state, not to the
    // one from when the editor was opened.
    loadFromCurrentBrush();
    reloadControls(false);
    if (isColorlessBlenderTip())
        port_->refreshStampRenderer();
}

void TpBrushEditorController::finishCapture() {
    // The new texture name has to be in edited_ before preview and shape are refreshed for it.
    startNewCustomTexture();
    refreshPreviewAndShape();
    setCaptureChecked(false);
    setCaptureMode(0);
    if (edited_.useTextureIcon) {
        reloadControls(false);
        port_->updateBrushPalette(true);
        port_->showBrushPane(true, true);
    }
}

void TpBrushEditorController::startNewCustomTexture() {
    edited_.customBrushType = IString(selectedTextureKind() == 1 ? u"texture" : u"shape");
    edited_.customBrushName = newCustomTextureName();
    applyToCurrentBrush();
}

// Returns the English text, which showCaptureModeMessage translates; a reason outside the four
// gets the general wording.
const char16_t* TpBrushEditorController::captureModeMessage(int32_t reason) {
    switch (reason) {
    case SwitchBrush:
        return u"Please quit the capture mode before you switch to the other brush.";
    case CloseDialog:
        return u"Please quit the capture mode before you close the dialog.";
    case ResetBrush:
        return u"Please quit the capture mode before you reset the current brush.";
    case ExportBrush:
        return u"Please quit the capture mode before you export the current brush.";
    default:
        return u"Please quit the capture mode.";
    }
}

void TpBrushEditorController::showCaptureModeMessage(int32_t reason) {
    port_->showWarning(text(captureModeMessage(reason)));
}

void TpBrushEditorController::updateNuvexLibraryState() {
    port_->setColorlessBlenderState(isNuvexTip() && isColorlessBlenderTip());
}

namespace {

bool askEditorPortToReplace(void* context, const IString& path) {
    // The context must be passed as a TpBrushEditorPort pointer, because the cast back from void
    // checks nothing.
    return static_cast<TpBrushEditorPort*>(context)->mayReplaceFile(path);
}

} // namespace

bool TpBrushEditorController::exportBrush(const IString& path) {
    // An empty path counts as failure and returns before the library or the replace question is
    // reached.
    if (path.isEmpty())
        return false;
    return TpBrushPresetLibrary::exportBrush(port_->displayName(currentBrushId_), edited_,
                                             defaults_, path, &askEditorPortToReplace, port_);
}

bool TpBrushEditorController::exportBrushFile(const IString& path) {
    if (path.isEmpty())
        return false;
    return TpBrushPresetLibrary::exportBrushTo(port_->displayName(currentBrushId_), edited_,
                                               defaults_, path, &askEditorPortToReplace, port_);
}

IString TpBrushEditorController::keepAllowedNameCharacters(const IString& text) {
    IString kept;
    for (uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.asWChar()[i];
        // Drops control characters: a tab between A and B gives AB. Codes of 0x80 and above are
        // kept, so both halves of a surrogate pair survive.
        if (c >= 0x20 && c != 0x7F)
            kept.append(c);
    }
    return kept;
}

void TpBrushEditorController::personalize() {
    std::unique_ptr<TpBrushPersonalizationController> dialog(
        createBrushPersonalizationController());
    if (!dialog)
        return;
    dialog->name = port_->displayName(currentBrushId_);
    dialog->iconName = edited_.personalizedIcon;
    TpBrushPresetIconManager::iconNameForParameters(edited_, dialog->defaultIconName);
    dialog->textureName = edited_.customBrushName;
    dialog->useTextureAsIcon = edited_.useTextureIcon && !edited_.customBrushName.isEmpty();
    // Up to here only the dialog has been filled, so cancelling leaves the brush untouched.
    if (!dialog->run(TpSketchWindowController::current()))
        return;
    const IString name = keepAllowedNameCharacters(dialog->name);
    const bool useTexture = dialog->useTextureAsIcon && !edited_.customBrushName.isEmpty();
    const bool nameChanged = !name.isEmpty() && name != edited_.personalizedName;
    // Accepting without a change ends here, which spares a store and a palette update. A name
    // emptied, or left empty by the filter, counts as unchanged.
    if (!nameChanged && dialog->iconName == edited_.personalizedIcon &&
        useTexture == edited_.useTextureIcon)
        return;
    if (!name.isEmpty())
        edited_.personalizedName = name;
    edited_.personalizedIcon = dialog->iconName;
    edited_.useTextureIcon = useTexture;
    applyToCurrentBrush();
    reloadControls(false);
    port_->updateBrushPalette(true);
    port_->showBrushPane(true, true);
    // A marking-menu item of the brush shows its name and icon too.
    port_->refreshMarkingMenuCommand(currentBrushId_);
}
