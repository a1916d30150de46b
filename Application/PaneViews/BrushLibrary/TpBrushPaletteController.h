#pragma once

#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>

/// The logic behind every view of the brush library, without a window:
/// which preset and which brush set are current, choosing a brush (with
/// the tool that goes with it), the brush-set commands of the group
/// marking menu and the rules that enable them, and the reaction to a reset
/// of the preferences. Every view operation is left to a subclass, which
/// fills in its window (or, for the brush pane, nothing).
///
/// Commands check their indices against the library and change nothing
/// when they are invalid. The current brush and set follow brush changes
/// through setCurrentBrush.
///
/// Registered as a preference-reset handler for its whole life.
/// Threads: UI thread only.
class TpBrushPaletteController : public TpToolTipController, public ktPreferenceResetEventHandler {
public:
    /// Commands of the group marking menu.
    enum Command : int32_t {
        kNewBrush = 524,
        kDeleteBrush = 525,
        kCopyBrush = 526,
        kNewBrushSet = 527,
        kDeleteBrushSet = 528,
        kRenameBrushSet = 529,
        kImportBrushSet = 530,
        kExportBrushSet = 531,
    };
    /// The group marking menu, as the palette and the brush pane both show
    /// it: the commands in the order the menu is built (north-west, north,
    /// north-east, west, east, south-west, south, south-east).
    static constexpr int32_t kMenuCommands[8] = {kNewBrush,       kNewBrushSet,    kDeleteBrushSet,
                                                 kCopyBrush,      kRenameBrushSet, kDeleteBrush,
                                                 kImportBrushSet, kExportBrushSet};
    /// The ring position of a menu command (0 east, 2 north-east, ... 14
    /// south-east); -1 for another id.
    static int32_t menuRingPosition(int32_t command);
    /// File kind of the brush-set choosers: archives.
    static constexpr int kBrushSetArchive = 2;

    /// Registers for preference resets; the current brush is the chosen
    /// preset and the current set the library's set of it.
    TpBrushPaletteController();
    /// Unregisters.
    ~TpBrushPaletteController() override;
    TpBrushPaletteController(const TpBrushPaletteController&) = delete;
    TpBrushPaletteController& operator=(const TpBrushPaletteController&) = delete;

    // The view, filled in by a subclass.
    virtual void closeView() = 0;
    virtual void show(int x, int y, int width, int height, bool activate) = 0;
    virtual void hide() = 0;
    virtual bool isViewVisible() = 0;
    virtual void refreshView(bool rebuild) = 0;
    virtual void sizeViewToContent() = 0;
    virtual void syncViewToCurrentBrush() = 0;
    /// Lets the user choose a brush-set file to read (write); false when
    /// nothing was chosen.
    virtual bool chooseImportFile(ktString::IString& path, int kind) = 0;
    virtual bool chooseExportFile(ktString::IString& path, int kind) = 0;
    /// Where the view's menus open, in screen coordinates.
    virtual void menuAnchor(int& x, int& y) = 0;

    /// Whether the user may act on brushes now: not while the brush
    /// editor's capture mode holds the canvas.
    virtual bool canInteract();
    /// Takes the brush and set as current; with select, also chooses the
    /// brush when the library has it.
    virtual void setCurrentBrush(int32_t id, int32_t set, bool select);
    virtual int32_t currentBrushId() const { return currentBrushId_; }
    virtual int32_t currentSet() const { return currentSet_; }
    /// The library's movable mark of the set holding the preset.
    virtual bool isBrushMovable(int32_t id);
    virtual bool isCurrentBrushMovable();

    /// Moves the current brush onto the place of the target brush, into
    /// the target set when it is another; then the current brush is chosen
    /// again (the applied brush when the move lost it).
    virtual void dropBrush(int32_t targetId, int32_t targetSet);

    // Commands; each answers whether it was carried out (or refused in a
    // way that needs no further message).
    /// Asks the new brush dialog for a brush based on the current one, of a
    /// kind, or from a file, and makes it the current brush.
    virtual bool newBrush();
    virtual bool deleteBrush();
    virtual bool copyBrush();
    virtual bool newBrushSet();
    virtual bool deleteBrushSet();
    /// Asks for a new name of the current set until one is not blank.
    virtual bool renameBrushSet();
    virtual bool importBrushSet();
    virtual bool exportBrushSet();
    /// Runs the command of the group marking menu; false for another id.
    bool runCommand(int32_t command);

    // Enable rules.
    virtual bool canNewBrushSet();
    virtual bool canImportBrushSet();
    virtual bool canExportBrushSet();
    virtual bool canRenameBrushSet();
    virtual bool canDeleteBrushSet();
    virtual bool canDeleteBrush();
    virtual bool canCopyBrush();
    virtual bool canNewBrush();
    /// Whether the command of the group marking menu may run now.
    bool canRunCommand(int32_t command);

    /// Columns of the brush palette (the user's "Brush Palette Width").
    int32_t columnCount() const { return *columnCount_; }
    /// With "AutoCollapse" on, every set but the index is folded; whether
    /// the library changed.
    bool collapseOtherSets(int32_t index);
    /// Shows or hides the brush views.
    static void toggleBrushViews();

    /// The library's set index (a negative one is -1).
    void setCurrentSet(int32_t index) { currentSet_ = index < 0 ? -1 : index; }
    void setCurrentGroup(int32_t index) { setCurrentSet(index); }
    /// Chooses the brush: the flood-fill pseudo-brushes bring their tools,
    /// any other brush the brush tool; the change is a recorded action.
    static void selectBrush(int32_t id);
    /// While a flood-fill pseudo-brush is chosen, back to the first brush.
    static void leaveFloodFill();

    /// With kind bit 0 (the brush palette and library): the palette's width
    /// and the factory brush sets come back and the chosen brush is chosen again (the first one
    /// when it is gone).
    void onPreferencesReset(int32_t kinds) override;

    const char16_t* handlerName() const { return u"PresetBrushes"; }

protected:
    /// A set that can take one more brush: the index itself, or a new set
    /// inserted after the current one (index then names it). False when no
    /// set could be made.
    bool ensureEditableSet(int32_t& index);
    void refreshViewRebuild() { refreshView(true); }
    /// What a subclass keeps for its view (the proxy its file dialogs).
    void* viewObject_ = nullptr;

private:
    int32_t* columnCount_;
    int32_t currentBrushId_ = 0;
    int32_t currentSet_ = -1;
};
