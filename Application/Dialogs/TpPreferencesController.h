#pragma once

#include "Application/Dialogs/TpPreferenceBindings.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>
#include <memory>

class TpLagoonEditorController;
class TpSketchWindowController;

/// What the preferences reach above this library: the program fills the
/// entries at start-up. An empty entry means the thing is not there (no
/// file is written, no lagoon rebuilt, no floating brush palette).
/// Threads: filled and read on the UI thread.
struct TpPreferencesHooks {
    /// Writes the user-preferences file, under the application's
    /// preferences lock; false when it could not be written.
    bool (*savePreferences)() = nullptr;
    /// The canvas's lagoon builds its pictures again from the marking-menu
    /// definitions; false when there is no lagoon.
    bool (*rebuildLagoon)() = nullptr;
    /// The floating brush palette's columns ("Brush Palette Width");
    /// false when the palette interface shows no palette.
    bool (*brushPaletteColumns)(int32_t& columns) = nullptr;
    /// The floating brush palette lays its window out again.
    void (*layOutBrushPalette)() = nullptr;
};
TpPreferencesHooks& preferencesHooks();

/// The portable logic of the Preferences dialog: the live preferences it
/// edits (`bindings`), the rules for typed numbers, the three factory
/// resets, and what happens after OK or Cancel. It owns the lagoon
/// editor of the Lagoon page. The Windows subclass owns the sheet.
///
/// While it exists it is a preference-reset handler: a full reset also
/// puts back the general, document and canvas-view preferences that the
/// dialog shows (their owners have no reset of their own).
///
/// Lifetime: made and deleted by `showPreferences`; at most one exists.
/// Threads: UI thread only.
class TpPreferencesController : public ktPreferenceResetEventHandler {
public:
    /// Reset kinds and flag bits.
    static constexpr int32_t kResetBrushes = 1;
    static constexpr int32_t kResetColors = 2;
    static constexpr int32_t kResetLagoon = 4;
    static constexpr int32_t kResetGeneral = 8;
    static constexpr int32_t kResetLayout = 16;
    static constexpr int32_t kResetAll = 15;

    static constexpr uint32_t kUndoQueueMin = 1;
    static constexpr uint32_t kUndoQueueMax = 75;
    static constexpr int32_t kSideMin = 16;
    static constexpr int32_t kSideMax = 30000;
    static constexpr int32_t kPixelsMax = 40960000;

    TpPreferencesController();
    virtual ~TpPreferencesController();
    TpPreferencesController(const TpPreferencesController&) = delete;
    TpPreferencesController& operator=(const TpPreferencesController&) = delete;

    /// First pass: with bit 4 the lagoon editor goes back to its defaults;
    /// with bit 8 the document's and the canvas view's preferences, with
    /// bit 1 the brush cursor and "AutoCollapse".
    void onPreferencesReset(int32_t flags) override;
    /// Second pass: nothing here; the Windows class reloads its pages.
    void onPreferencesResetDone(int32_t flags) override;

    /// The work after OK, once the pages have written their values.
    virtual void apply();
    /// The work after Cancel: marking-menu command changes are thrown
    /// away.
    virtual void cancel();
    virtual void show(TpSketchWindowController* windowController, int32_t startPage) = 0;
    virtual void afterApply() = 0;
    virtual void beforeApply() = 0;

    /// 1..75. Refused: the nearest accepted value and the message; the
    /// outputs are untouched when the value is accepted.
    static bool validateUndoQueueSize(uint32_t value, uint32_t& nearest,
                                      ktString::IString& message);
    /// 0.001..100000 in any unit. Refused: the unit's default (100
    /// pixels/inch, 50 pixels/cm, 5 pixels/mm; 100 for an unknown unit).
    static bool validateResolution(float value, int32_t resolutionUnit, float& substitute,
                                   ktString::IString& message);
    /// A side of 16..30000 pixels once converted (rounded half up); with
    /// `otherDimensionPixels` > 0 the two sides must also make an image the
    /// paint core allows (40,960,000 pixels). Refused: the nearest end of
    /// the range in the typed unit.
    static bool validateCanvasDimension(float value, int32_t unit, float resolution,
                                        int32_t resolutionUnit, float& nearest,
                                        ktString::IString& message, int32_t otherDimensionPixels);
    /// The warning of a reset kind (1, 2 or 15); empty for another kind.
    static ktString::IString resetWarning(int32_t kind);
    /// Asks with the warning, then resets: kind 1 brushes, 2 colours, 15
    /// everything; any other kind does nothing. False when nothing was
    /// reset.
    bool resetFactoryDefaults(int32_t kind);

    // Cloud storage, through the program's cloud service. Without one
    // nothing signs in and no account shows; the storage switch is still
    // kept, in "Cloud Storage Enabled", for the service the computer may be
    // given, and asking to sign in says that none is configured.
    bool hasCloudService() const;
    bool isSignedIn() const;
    /// The service's account name trimmed of white space at both ends; the
    /// user id when that leaves nothing.
    ktString::IString userName() const;
    ktString::IString userId() const;
    bool isCloudStorageEnabled() const;
    void setCloudStorageEnabled(bool enabled);
    /// The service's sign-in over the owner window; without a service, the
    /// message that none is configured. False when nothing signed in.
    bool signIn(void* ownerWindow);
    void signOut();
    void openAccountPage(void* ownerWindow);
    /// The sheet's listener of the service's sign-in changes (null removes
    /// it); nothing without a service.
    void setCloudSignInListener(void (*listener)(void*), void* context);
    /// What the page says while no one is signed in.
    static ktString::IString cloudNotSignedInMessage(bool hasService);

    TpLagoonEditorController& lagoonEditor() { return *lagoonEditor_; }
    TpPreferenceBindings& bindings() { return bindings_; }
    bool lagoonChanged() const { return lagoonChanged_; }
    void setLagoonChanged(bool changed) { lagoonChanged_ = changed; }

    /// What `showPreferences` noted before the dialog: the brush palette's
    /// columns (3 without a palette) and whether the layers introduction
    /// was on; `apply` compares with them.
    void rememberBeforeShow();
    int32_t rememberedPaletteColumns() const { return rememberedPaletteColumns_; }

    /// The controller while the dialog runs, else null.
    static TpPreferencesController* current();

protected:
    TpPreferenceBindings bindings_;
    std::unique_ptr<TpLagoonEditorController> lagoonEditor_;
    bool lagoonChanged_ = false;
    int32_t rememberedPaletteColumns_ = 3;
    bool rememberedLayersIntro_ = true;
};

/// Runs the Preferences dialog on the page of that id (0 General, 1
/// Brush, 2 Canvas, 3 System, 4 Lagoon, 5 cloud storage, 6 Factory
/// Defaults) over the window controller's main window, then lets the main
/// window refresh itself. Nothing when the dialog runs already.
void showPreferences(TpSketchWindowController* windowController, int32_t startPage);
