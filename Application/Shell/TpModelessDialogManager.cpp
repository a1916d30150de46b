/*
 * Binds dialog positions, sizes, visibility flags and dock values to named user preferences and
 * reopens the visible dialogs. Three tables pair each slot with a preference name and a default;
 * the constructor walks them and keeps the address of every registered value, which the inline
 * getters and setters then use directly. A separate table assigns the same names to reset groups.
 * Showing goes through function pointers in a file-level struct, which must be filled before
 * restoreDialogs runs for a dialog to appear.
 */
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <cstdlib>
#include <memory>

using ktString::IString;

namespace {

// The groups are bits, so one reset can combine them: 3 covers brush and colour.
constexpr int32_t kResetBrush = 1;
constexpr int32_t kResetColor = 2;
constexpr int32_t kResetGeneral = 8;
// No key carries this bit; onPreferencesReset tests it separately to take in all the groups.
constexpr int32_t kResetInterface = 16;

// The preferences in their reset groups, in the order a reset walks them.
struct Key {
    const char16_t* name;
    int32_t group;
};

// Names must match those in the slot tables below exactly, since a reset finds a preference by
// name alone. A new preference needs a row here too, or onPreferencesReset passes it over.
constexpr Key kKeys[] = {
    {u"Brush Editor Position", kResetBrush},
    {u"Brush Editor Visible", kResetBrush},
    {u"Brush Palette Position", kResetBrush},
    {u"Brush Palette Visible", kResetBrush},
    {u"Brush Palette Dock Position", kResetBrush},
    {u"Brush Palette Size", kResetBrush},
    {u"Color Editor Position", kResetColor},
    {u"Color Editor Visible", kResetColor},
    {u"Color Editor Size", kResetColor},
    {u"Color Editor Palette Size", kResetColor},
    {u"Nuvex Library Position", kResetColor},
    {u"Nuvex Library Visible", kResetColor},
    {u"Tool Palette Position", kResetGeneral},
    {u"Tool Palette Visible", kResetGeneral},
    {u"Tool Palette Dock Position", kResetGeneral},
    {u"Layers Editor Position", kResetGeneral},
    {u"Layers Editor Visible", kResetGeneral},
    {u"Image Color Editor Position", kResetGeneral},
    {u"Image Color Editor Size", kResetGeneral},
};

TpModelessDialogManager::DialogShows gShows;

// Serves as the default for sizes as well as positions, except the colour editor's palette size.
constexpr ktIntPoint kUnplaced(TpModelessDialogManager::kNoPosition,
                               TpModelessDialogManager::kNoPosition);

} // namespace

// The slot indexes the manager's pointer array, so rows may stand in any order, but each slot
// needs one: a slot left out keeps a null pointer that its getter would dereference.
struct TpModelessDialogManager::PointKey {
    Point slot;
    const char16_t* name;
    ktIntPoint value;
};
struct TpModelessDialogManager::FlagKey {
    Flag slot;
    const char16_t* name;
    bool value;
};
struct TpModelessDialogManager::IntKey {
    Int slot;
    const char16_t* name;
    int32_t value;
};

using Manager = TpModelessDialogManager;

const Manager::PointKey Manager::kPointKeys[] = {
    {Manager::BrushEditorPosition, u"Brush Editor Position", kUnplaced},
    {Manager::BrushPalettePosition, u"Brush Palette Position", kUnplaced},
    {Manager::BrushPaletteSize, u"Brush Palette Size", kUnplaced},
    {Manager::ColorEditorPosition, u"Color Editor Position", kUnplaced},
    {Manager::ColorEditorSize, u"Color Editor Size", kUnplaced},
    {Manager::ColorEditorPaletteSize, u"Color Editor Palette Size", ktIntPoint(0, 180)},
    {Manager::NuvexLibraryPosition, u"Nuvex Library Position", kUnplaced},
    {Manager::ToolPalettePosition, u"Tool Palette Position", kUnplaced},
    {Manager::LayersEditorPosition, u"Layers Editor Position", kUnplaced},
    {Manager::ImageColorEditorPosition, u"Image Color Editor Position", kUnplaced},
    {Manager::ImageColorEditorSize, u"Image Color Editor Size", kUnplaced},
};
const Manager::FlagKey Manager::kFlagKeys[] = {
    {Manager::BrushEditorVisible, u"Brush Editor Visible", false},
    {Manager::BrushPaletteVisible, u"Brush Palette Visible", true},
    {Manager::ColorEditorVisible, u"Color Editor Visible", false},
    {Manager::NuvexLibraryVisible, u"Nuvex Library Visible", false},
    {Manager::ToolPaletteVisible, u"Tool Palette Visible", true},
    {Manager::LayersEditorVisible, u"Layers Editor Visible", false},
};
const Manager::IntKey Manager::kIntKeys[] = {
    {Manager::BrushPaletteDock, u"Brush Palette Dock Position", 4},
    {Manager::ToolPaletteDock, u"Tool Palette Dock Position", 1},
};

namespace {

void show(void (*call)()) {
    if (call)
        call();
}

} // namespace

// Replaces the whole set, so a subsystem must start from dialogShows(), fill in its entries and
// pass the result back; a fresh struct would erase the others' calls.
void TpModelessDialogManager::setDialogShows(const DialogShows& shows) {
    gShows = shows;
}

TpModelessDialogManager::DialogShows TpModelessDialogManager::dialogShows() {
    return gShows;
}

TpModelessDialogManager& TpModelessDialogManager::instance() {
    static std::unique_ptr<TpModelessDialogManager> manager(new TpModelessDialogManager);
    return *manager;
}

TpModelessDialogManager::TpModelessDialogManager() {
    for (const PointKey& key : kPointKeys)
        points_[key.slot] = &userPreferencePoint(IString(key.name), key.value);
    for (const FlagKey& key : kFlagKeys)
        flags_[key.slot] = &userPreferenceBool(IString(key.name), key.value);
    for (const IntKey& key : kIntKeys)
        ints_[key.slot] = &userPreferenceInt(IString(key.name), key.value);
    addPreferenceResetHandler(this);
}

TpModelessDialogManager::~TpModelessDialogManager() {
    removePreferenceResetHandler(this);
}

// Only the variable's presence counts: KLV_HIDE_PANE_UI=0 still turns the panes off.
bool TpModelessDialogManager::isPaneUIEnabled() {
    return std::getenv("KLV_HIDE_PANE_UI") == nullptr;
}

bool TpModelessDialogManager::isPaletteUIEnabled() {
    return std::getenv("KLV_SHOW_PALETTE_UI") != nullptr;
}

// One visibility flag serves both the palette and the pane form of a dialog. With default
// preferences and neither environment variable set, only the brush pane and the tool pane are
// called for.
void TpModelessDialogManager::restoreDialogs() {
    const bool pane = isPaneUIEnabled();
    const bool palette = isPaletteUIEnabled();
    if (isBrushEditorVisible())
        show(gShows.brushEditor);
    if (isLayersEditorVisible()) {
        if (pane)
            show(gShows.layerPane);
        if (palette)
            show(gShows.layersEditor);
    }
    if (isBrushPaletteVisible()) {
        if (palette)
            show(gShows.brushPalette);
        if (pane)
            show(gShows.brushPane);
    }
    if (isToolPaletteVisible()) {
        if (palette)
            show(gShows.toolPalette);
        if (pane)
            show(gShows.toolPane);
    }
    if (isNuvexLibraryVisible())
        show(gShows.nuvexLibrary);
    if (isColorEditorVisible())
        show(gShows.colorEditor);
}

void TpModelessDialogManager::onPreferencesReset(int32_t kinds) {
    // A kinds value of 9 resets the brush (1) and general (8) keys; 16 matches every key through
    // the second test.
    for (const Key& key : kKeys)
        if ((kinds & key.group) || (kinds & kResetInterface))
            resetUserPreference(IString(key.name));
}
