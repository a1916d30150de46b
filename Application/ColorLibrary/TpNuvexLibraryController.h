#pragma once

#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>

class NuvexColorEntry;
class NuvexColorLibrary;

/// The portable controller of the marker-colour library panel: the panel's
/// selection (the item and view last pressed or picked), a pick that turns
/// into a colour change of the brush, the drops that copy, reorder and
/// delete custom colours, and the reset of the custom colours with the
/// preferences. The window side derives from it and supplies what touches a
/// window (`isVisible`, `refresh`, `closeWindow` and the rest do nothing or
/// answer false here).
///
/// Views (tablets): 0 the brand banner, 1 the standard colour group, 2 the
/// current-colour view, 3 the custom colour group; -1 none.
///
/// The process-wide controller is `getNuvexLibraryController`.
/// Threads: the UI thread.
class TpNuvexLibraryController : public TpToolTipController, public ktPreferenceResetEventHandler {
public:
    /// Registers the collapse preferences and the reset handler and restores
    /// the remembered pick ("InitialNuvexID", "InitialNuvexGroupID").
    explicit TpNuvexLibraryController(NuvexColorLibrary& library);
    virtual ~TpNuvexLibraryController();
    TpNuvexLibraryController(const TpNuvexLibraryController&) = delete;
    TpNuvexLibraryController& operator=(const TpNuvexLibraryController&) = delete;

    /// The panel's tool tips (the window side shows them).
    void addToolTip(int, int, int, int, const ktString::IString&) override {}
    void clearToolTips() override {}
    virtual void closeWindow() {}
    /// Sets the "Nuvex Library Visible" preference; the window side also
    /// shows or hides the panel.
    virtual void show();
    virtual void hide();
    virtual bool isVisible() const { return false; }
    virtual void relayoutWindow() {}
    /// Redraws the panel, rebuilding its views first when asked.
    virtual void refresh(bool rebuild) { (void)rebuild; }

    /// Applies the colour of the item (a colour index) unless it is the
    /// library's current colour already, or forgets the current colour for
    /// (-1, -1); then records item and view.
    virtual void pickColor(int32_t item, int32_t tablet);
    /// Forgets the selection and rebuilds the panel; nothing when none.
    virtual void clearSelection();
    virtual void setCurrentItem(int32_t item) { currentItem_ = item; }
    virtual int32_t currentItem() const { return currentItem_; }
    virtual int32_t pressedItem() const { return pressedItem_; }
    virtual void setPressedItem(int32_t item) { pressedItem_ = item; }
    virtual int32_t currentTablet() const { return currentTablet_; }
    /// The drop of the current item on the target item (-1 none) of the
    /// target view (-1 outside the panel).
    virtual void dropColor(int32_t target, int32_t tablet);
    virtual bool isPressedItemColor() const;
    virtual bool isColorIndex(int32_t index) const;
    virtual bool isCustomColorIndex(int32_t index) const;
    virtual bool isCustomColor(int32_t index) const;
    /// A colour change made elsewhere deselects the library colour; the
    /// controller's own changes (source == this) are its own echo.
    virtual void onColorChangedBy(const void* source);

    void setColorlessBlender(bool on);
    bool isColorlessBlender() const { return colorlessBlender_; }
    /// Performs "DisplayEditors" for the marker-colour library, so closing
    /// the panel goes the way of the menu command.
    void requestClose();

    bool standardCollapsed() const { return *standardCollapsed_; }
    bool customCollapsed() const { return *customCollapsed_; }
    void setStandardCollapsed(bool collapsed) { *standardCollapsed_ = collapsed; }
    void setCustomCollapsed(bool collapsed) { *customCollapsed_ = collapsed; }
    /// Applies the library's current colour again after the panel was
    /// rebuilt, as a pick does, but only when the brush does not have that
    /// colour already: folding a group or turning the wheel records no
    /// colour change. False when nothing was applied.
    bool reapplyCurrentColor();

    /// With the custom-colours bit (2): empties the custom colours, forgets a
    /// current custom colour and resets the collapse preferences.
    void onPreferencesReset(int32_t kinds) override;

    NuvexColorLibrary& library() const { return library_; }

    // Press state of the panel's pointer input, cleared at every pen-up.
    int32_t groupBarX = 0;
    bool togglePressed = false;
    bool groupBarPressed = false;
    bool complementaryPressed = false;
    int32_t complementaryX = 0;

private:
    void applyColor(const NuvexColorEntry& entry);

    NuvexColorLibrary& library_;
    int32_t currentItem_ = -1;
    int32_t pressedItem_ = -1;
    int32_t currentTablet_ = -1;
    bool* standardCollapsed_ = nullptr;
    bool* customCollapsed_ = nullptr;
    bool colorlessBlender_ = false;
};

/// The process-wide controller, made on first use by the installed factory
/// (the window side), else a portable controller over
/// `NuvexColorLibrary::instance`.
TpNuvexLibraryController* getNuvexLibraryController();
/// The controller when it has been made, else null; colour changes ask this
/// one, so that they do not build the library just to find nothing selected.
TpNuvexLibraryController* existingNuvexLibraryController();
void setNuvexLibraryControllerFactory(TpNuvexLibraryController* (*factory)());
