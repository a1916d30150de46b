/*
 * Checks the numbers typed into the Preferences dialog, carries out factory resets and does the
 * follow-up work after OK or Cancel. A caller notes the starting state with `rememberBeforeShow`;
 * `apply` later compares against that snapshot to decide what has to be laid out or flagged again.
 * `lagoonChanged_` links the reset, OK and Cancel paths: it tells `apply` to store the marking
 * menus and `cancel` to roll them back. Resets go out through `notifyPreferenceReset` and come
 * back to this object as a registered handler. The cloud methods hold no state of their own beyond
 * one stored preference and ask the service manager on each call.
 */
#include "Application/Dialogs/TpPreferencesController.h"

#include "Application/Actions/TpNubAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/TpLayersIntroController.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/TpCloudServiceManager.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpWinCloudServiceManager.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>

using ktString::IString;

namespace {

// Non-owning. The constructor sets it and the destructor clears it, so it never keeps a controller
// alive.
TpPreferencesController* gCurrent = nullptr;

IString localizedText(const char16_t* key) {
    return ktResourceManager::instance()->localizedString(IString(key));
}

// A length in a unit from pixels, or to pixels, at the typed resolution.
double toPixels(double value, int32_t unit, double resolution, int32_t resolutionUnit) {
    return TpSketchUnits::convertLength(value, unit, TpSketchUnits::kPixels, resolution,
                                        resolutionUnit);
}
double fromPixels(double pixels, int32_t unit, double resolution, int32_t resolutionUnit) {
    return TpSketchUnits::convertLength(pixels, TpSketchUnits::kPixels, unit, resolution,
                                        resolutionUnit);
}

// The preferences that the dialog shows and whose owners have no reset of
// their own, by the reset bit that puts them back.
const char16_t* const kGeneralPreferences[] = {
    u"Undo Queue Size",
    u"Page Up Is Previous",
    u"Display Layers Introduction",
    u"Import a image into a new layer",
    u"Default save format is Tiff",
    u"Default background is transparent",
    u"Default symmetry stop at center",
    u"UseScrollBar",
    u"PrefStartPage",
    u"New Canvas Size From Window",
    u"New Canvas Width",
    u"New Canvas Width Unit",
    u"New Canvas Height",
    u"New Canvas Height Unit",
    u"New Canvas Resolution",
    u"New Canvas Resolution Unit",
};
const char16_t* const kBrushPreferences[] = {u"Show Brush Cursor", u"AutoCollapse"};

} // namespace

// A function-local static is built on first use, so the hooks can be filled during start-up
// without depending on the initialization order of other files.
TpPreferencesHooks& preferencesHooks() {
    static TpPreferencesHooks hooks;
    return hooks;
}

TpPreferencesController::TpPreferencesController()
    : bindings_(TpPreferenceBindings::bind()),
      lagoonEditor_(std::make_unique<TpLagoonEditorController>()) {
    // Registration is what lets `notifyPreferenceReset`, called from `resetFactoryDefaults`, come
    // back to the two `onPreferencesReset` methods of this object.
    addPreferenceResetHandler(this);
    gCurrent = this;
}

TpPreferencesController::~TpPreferencesController() {
    // The handler list holds a plain pointer to this object, so it has to be taken out before the
    // object goes away; a later reset would otherwise call into freed memory.
    removePreferenceResetHandler(this);
    // The check keeps the destruction of one controller from clearing the pointer to another that
    // was made after it.
    if (gCurrent == this)
        gCurrent = nullptr;
}

TpPreferencesController* TpPreferencesController::current() {
    return gCurrent;
}

// The flags are a bit mask, so one call may run both loops: `kResetAll` (15) contains 8 and 1,
// while `kResetColors` (2) alone touches nothing here.
void TpPreferencesController::onPreferencesReset(int32_t flags) {
    if (flags & kResetGeneral)
        for (const char16_t* name : kGeneralPreferences)
            resetUserPreference(name);
    if (flags & kResetBrushes)
        for (const char16_t* name : kBrushPreferences)
            resetUserPreference(name);
}

void TpPreferencesController::onPreferencesResetDone(int32_t flags) {
    // After every handler has put its own values back, so the editor's
    // preview is built from the factory definitions.
    if (flags & kResetLagoon)
        lagoonEditor_->resetToDefaults();
}

void TpPreferencesController::rememberBeforeShow() {
    int32_t columns = 3;
    // The hook is tested before it is called, and its answer counts only when it returns true.
    // Otherwise the snapshot is 3, whatever the hook may have written into `columns`.
    if (TpModelessDialogManager::isPaletteUIEnabled() && preferencesHooks().brushPaletteColumns &&
        preferencesHooks().brushPaletteColumns(columns))
        rememberedPaletteColumns_ = columns;
    else
        rememberedPaletteColumns_ = 3;
    rememberedLayersIntro_ = TpLayersIntroController::instance().isIntroEnabled();
}

// Runs the steps in a fixed order. `beforeApply` comes ahead of the save, so preferences it
// changes still reach the file, and `afterApply` comes last, when the view, lagoon, palette and
// document have been brought up to date.
void TpPreferencesController::apply() {
    beforeApply();
    if (preferencesHooks().savePreferences)
        (void)preferencesHooks().savePreferences();
    TpSketchViewController* view = TpSketchViewController::current();
    if (view)
        view->setScrollBarsVisible(*bindings_.useScrollBar);
    if (lagoonChanged_) {
        lagoonEditor_->apply();
        if (preferencesHooks().rebuildLagoon)
            (void)preferencesHooks().rebuildLagoon();
        // The menus are copied into the definitions before `saveMarkingMenus` runs below, so that
        // what is saved includes the command changes made in the dialog.
        if (TpMM* tool = lagoonEditor_->markingMenuTool())
            tool->storeMenusInDefinitions();
        lagoonChanged_ = false;
        if (markingMenuHooks().saveMarkingMenus)
            markingMenuHooks().saveMarkingMenus();
    }
    int32_t columns = 0;
    // The order of the tests matters: `columns` is meaningful only after the hook has returned
    // true, and the comparison comes after that. With 3 columns remembered and 4 now, the palette
    // is laid out; with 3 and 3 it is left alone.
    if (TpModelessDialogManager::isPaletteUIEnabled() && preferencesHooks().brushPaletteColumns &&
        preferencesHooks().brushPaletteColumns(columns) && columns != rememberedPaletteColumns_ &&
        preferencesHooks().layOutBrushPalette)
        preferencesHooks().layOutBrushPalette();
    if (TpSketchWindowController* window = TpSketchWindowController::current())
        if (TpSketchDocument* document = window->document())
            document->applyBackground();
    TpLayersIntroController& intro = TpLayersIntroController::instance();
    // Compares with the snapshot instead of watching the switch, so turning the introduction off
    // and on again within the dialog counts as no change.
    if (intro.isIntroEnabled() != rememberedLayersIntro_)
        intro.setIntroChanged(true);
    afterApply();
}

// Undoes lagoon edits only; values written through `bindings_` are not put back here. Without a
// lagoon change it goes straight to `afterApply`.
void TpPreferencesController::cancel() {
    if (lagoonChanged_) {
        // The page's icon changes went into the definitions at once; they
        // go back to what they were before the dialog, and the menus are
        // built again from them, dropping the command changes.
        lagoonEditor_->restoreDefinitions();
        if (TpMM* tool = lagoonEditor_->markingMenuTool())
            tool->rebuildMenus(false);
        // The lagoon draws from the definitions, so it is rebuilt after they have been restored;
        // the other way round it would keep showing the discarded icons.
        if (preferencesHooks().rebuildLagoon)
            (void)preferencesHooks().rebuildLagoon();
    }
    afterApply();
}

bool TpPreferencesController::validateUndoQueueSize(uint32_t value, uint32_t& nearest,
                                                    IString& message) {
    if (value >= kUndoQueueMin && value <= kUndoQueueMax)
        return true;
    // Clamps to the nearer end: 0 gives 1 and 200 gives 75.
    nearest = value < kUndoQueueMin ? kUndoQueueMin : kUndoQueueMax;
    message.format(localizedText(u"A value between %u and %u is required. The nearest value was "
                                 u"substituted."),
                   kUndoQueueMin, kUndoQueueMax);
    return false;
}

bool TpPreferencesController::validateResolution(float value, int32_t resolutionUnit,
                                                 float& substitute, IString& message) {
    // Written as a test for acceptance, so a NaN, which fails both comparisons, is refused like a
    // number out of range.
    if (value >= 0.001f && value <= 100000.0f)
        return true;
    // The substitute depends on the unit so that the density stays sensible: 50 per cm and 5 per
    // mm are the same density, about 127 per inch.
    switch (resolutionUnit) {
    case TpSketchUnits::kPixelsPerCm:
        substitute = 50.0f;
        break;
    case TpSketchUnits::kPixelsPerMm:
        substitute = 5.0f;
        break;
    default:
        substitute = 100.0f;
        break;
    }
    message = localizedText(u"The default value was substituted.");
    return false;
}

bool TpPreferencesController::validateCanvasDimension(float value, int32_t unit, float resolution,
                                                      int32_t resolutionUnit, float& nearest,
                                                      IString& message,
                                                      int32_t otherDimensionPixels) {
    const double converted = toPixels(value, unit, resolution, resolutionUnit);
    // Round half up; a value far outside the int range counts as too large.
    const double rounded = std::floor(converted + 0.5);
    // Converting a double outside the int32 range is undefined, so such values are replaced before
    // the cast. The finite test comes first because a NaN would pass both comparisons and reach
    // the cast. For example 3e9 becomes 30001, -3e9 becomes -1, and 15.5 pixels rounds to 16 and
    // is accepted.
    const int32_t pixels = !std::isfinite(rounded) ? kSideMax + 1
                           : rounded > 2.0e9       ? kSideMax + 1
                           : rounded < -2.0e9      ? -1
                                                   : static_cast<int32_t>(rounded);
    bool accepted = pixels >= kSideMin && pixels <= kSideMax;
    // Zero or less for the other side means that it is not known, and the area check is then left
    // out.
    if (accepted && otherDimensionPixels > 0)
        accepted = thePaintManager().isImageSizeAllowed(otherDimensionPixels, pixels);
    if (accepted)
        return true;
    const double low = fromPixels(kSideMin, unit, resolution, resolutionUnit);
    int32_t highPixels = kSideMax;
    if (otherDimensionPixels > 0) {
        // Integer division rounds down, so the product of the two sides stays within `kPixelsMax`.
        // With 8000 pixels on the other side the limit is 5120; with 1000 it would be 40960 and is
        // cut to 30000.
        const int32_t byArea = kPixelsMax / otherDimensionPixels;
        highPixels = byArea > kSideMax ? kSideMax : byArea;
    }
    const double high = fromPixels(highPixels, unit, resolution, resolutionUnit);
    // A side refused for its area alone is at least `kSideMin`, so it takes the upper end, which
    // already allows for the other side.
    nearest = static_cast<float>(pixels < kSideMin ? low : high);
    // The formatted lengths are temporaries that live until `format` returns, so the pointers
    // passed to it stay valid for the call.
    message.format(localizedText(u"A value between %S and %S is required. The nearest value was "
                                 u"substituted."),
                   TpSketchUnits::formatLength(low, unit).asWChar(),
                   TpSketchUnits::formatLength(high, unit).asWChar());
    return false;
}

// The empty text doubles as the sign of an unsupported kind: `resetFactoryDefaults` stops on it
// before asking anything.
IString TpPreferencesController::resetWarning(int32_t kind) {
    switch (kind) {
    case kResetBrushes:
        return localizedText(u"The Brush Palette and Library will be reset to factory default. All "
                             u"your customized brushes will be removed.");
    case kResetColors:
        return localizedText(u"The Color Palette will be reset to factory default. All your color "
                             u"swatches will be cleared.");
    case kResetAll:
        return localizedText(u"All preference settings will be reset to factory defaults.");
    default:
        return IString();
    }
}

// Kinds 1, 2 and 15 get past the warning check, so the block for `kResetGeneral` runs only for the
// full reset. 15 leaves out `kResetLayout` (16).
bool TpPreferencesController::resetFactoryDefaults(int32_t kind) {
    const IString warning = resetWarning(kind);
    if (warning.isEmpty())
        return false;
    const int answer =
        showMessageBox(warning, IString(), ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel,
                       ktMessageBox::ResultCancel, IString());
    if (answer != ktMessageBox::ResultOK)
        return false;
    notifyPreferenceReset(kind);
    if (kind & kResetGeneral) {
        // Set even though the reset is already done, so that OK stores and saves the menus and
        // Cancel rebuilds the lagoon. `keepDefinitions` below makes the reset state the one that
        // Cancel returns to.
        lagoonChanged_ = true;
        if (TpMM* tool = lagoonEditor_->markingMenuTool())
            tool->applyDefaultsToMenus();
        // A reset is kept even when the dialog is cancelled afterwards.
        lagoonEditor_->keepDefinitions();
        // The three switches are read after the notification, so the action works with the values
        // that the reset handlers left behind.
        ktActionManager::instance().perform(
            new TpNubAction(userPreferenceBool(u"IsNub", false),
                            userPreferenceBool(u"IsFullScreen", false),
                            userPreferenceBool(u"Left Handed", false)),
            true);
    }
    return true;
}

bool TpPreferencesController::hasCloudService() const {
    return TpCloudServiceManager::current()->cloudService() != nullptr;
}

namespace {

// Looked up anew on each call and not cached, so a service that is set or removed while the dialog
// is open is noticed. The manager itself must exist, as it is used without a check.
TpCloudService* cloudServiceOrNull() {
    return TpCloudServiceManager::current()->cloudService();
}

// Kept whether or not a service exists, so the choice waits for one.
bool& cloudStorageSwitch() {
    // Returns a reference to the stored preference, so the assignment in `setCloudStorageEnabled`
    // changes the preference itself.
    return userPreferenceBool(u"Cloud Storage Enabled", false);
}

// Null text counts as empty. Besides the ASCII blanks it strips U+3000, the full-width space of
// East Asian text. Blanks between words stay.
IString trimmedBlanks(const IString& text) {
    std::u16string s(text.asWChar() ? text.asWChar() : u"");
    const auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000;
    };
    size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin]))
        ++begin;
    // For text made of blanks only, `begin` has already reached `end`, so this loop stops at once
    // and the result is empty; `userName` then falls back to the user id.
    while (end > begin && blank(s[end - 1]))
        --end;
    return IString(s.substr(begin, end - begin).c_str());
}

} // namespace

bool TpPreferencesController::isSignedIn() const {
    TpCloudService* service = cloudServiceOrNull();
    return service && service->isSignedIn();
}

IString TpPreferencesController::userName() const {
    TpCloudService* service = cloudServiceOrNull();
    if (!service)
        return IString();
    const IString name = trimmedBlanks(service->accountName());
    return name.isEmpty() ? service->userId() : name;
}

IString TpPreferencesController::userId() const {
    TpCloudService* service = cloudServiceOrNull();
    return service ? service->userId() : IString();
}

// The service's own setting wins while there is one; the stored switch answers only in its
// absence.
bool TpPreferencesController::isCloudStorageEnabled() const {
    TpCloudService* service = cloudServiceOrNull();
    return service ? service->isStorageEnabled() : cloudStorageSwitch();
}

void TpPreferencesController::setCloudStorageEnabled(bool enabled) {
    cloudStorageSwitch() = enabled;
    if (TpCloudService* service = cloudServiceOrNull())
        service->setStorageEnabled(enabled);
}

bool TpPreferencesController::signIn(void* ownerWindow) {
    TpCloudService* service = cloudServiceOrNull();
    if (!service) {
        (void)showMessageBox(localizedText(u"No cloud storage service is configured on this computer."),
                             IString(), ktMessageBox::IconInformation, ktMessageBox::ButtonsOK,
                             ktMessageBox::ResultOK, IString());
        return false;
    }
    service->signIn(ownerWindow);
    // The answer is the service's state after the call, so it is also true when the user was
    // signed in beforehand.
    return service->isSignedIn();
}

void TpPreferencesController::signOut() {
    if (TpCloudService* service = cloudServiceOrNull())
        service->signOut();
}

void TpPreferencesController::openAccountPage(void* ownerWindow) {
    if (TpCloudService* service = cloudServiceOrNull())
        service->openAccountPage(ownerWindow);
}

// The listener is not remembered here: one passed while there is no service is dropped and has to
// be set again later.
void TpPreferencesController::setCloudSignInListener(void (*listener)(void*), void* context) {
    if (TpCloudService* service = cloudServiceOrNull())
        service->setSignInListener(listener, context);
}

IString TpPreferencesController::cloudNotSignedInMessage(bool hasService) {
    return hasService ? localizedText(u"Sign in to sync your sketches with your Verniq account")
                      : localizedText(u"No cloud storage service is configured on this computer.");
}
