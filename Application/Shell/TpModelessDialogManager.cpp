#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <cstdlib>
#include <memory>

using ktString::IString;

namespace {

constexpr int32_t kResetBrush = 1;
constexpr int32_t kResetColor = 2;
constexpr int32_t kResetGeneral = 8;
constexpr int32_t kResetInterface = 16;

// The preferences in their reset groups, in the order a reset walks them.
struct Key {
    const char16_t* name;
    int32_t group;
};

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

const ktIntPoint kUnplaced(TpModelessDialogManager::kNoPosition,
                           TpModelessDialogManager::kNoPosition);

void show(void (*call)()) {
    if (call)
        call();
}

} // namespace

void TpModelessDialogManager::setDialogShows(const DialogShows& shows) {
    gShows = shows;
}

TpModelessDialogManager& TpModelessDialogManager::instance() {
    static std::unique_ptr<TpModelessDialogManager> manager(new TpModelessDialogManager);
    return *manager;
}

TpModelessDialogManager::TpModelessDialogManager() {
    points_[BrushEditorPosition] = &userPreferencePoint(u"Brush Editor Position", kUnplaced);
    flags_[BrushEditorVisible] = &userPreferenceBool(u"Brush Editor Visible", false);
    points_[BrushPalettePosition] = &userPreferencePoint(u"Brush Palette Position", kUnplaced);
    flags_[BrushPaletteVisible] = &userPreferenceBool(u"Brush Palette Visible", true);
    ints_[BrushPaletteDock] = &userPreferenceInt(u"Brush Palette Dock Position", 4);
    points_[BrushPaletteSize] = &userPreferencePoint(u"Brush Palette Size", kUnplaced);
    points_[ColorEditorPosition] = &userPreferencePoint(u"Color Editor Position", kUnplaced);
    flags_[ColorEditorVisible] = &userPreferenceBool(u"Color Editor Visible", false);
    points_[ColorEditorSize] = &userPreferencePoint(u"Color Editor Size", kUnplaced);
    points_[ColorEditorPaletteSize] =
        &userPreferencePoint(u"Color Editor Palette Size", ktIntPoint(0, 180));
    points_[NuvexLibraryPosition] = &userPreferencePoint(u"Nuvex Library Position", kUnplaced);
    flags_[NuvexLibraryVisible] = &userPreferenceBool(u"Nuvex Library Visible", false);
    points_[ToolPalettePosition] = &userPreferencePoint(u"Tool Palette Position", kUnplaced);
    flags_[ToolPaletteVisible] = &userPreferenceBool(u"Tool Palette Visible", true);
    ints_[ToolPaletteDock] = &userPreferenceInt(u"Tool Palette Dock Position", 1);
    points_[LayersEditorPosition] = &userPreferencePoint(u"Layers Editor Position", kUnplaced);
    flags_[LayersEditorVisible] = &userPreferenceBool(u"Layers Editor Visible", false);
    points_[ImageColorEditorPosition] =
        &userPreferencePoint(u"Image Color Editor Position", kUnplaced);
    points_[ImageColorEditorSize] = &userPreferencePoint(u"Image Color Editor Size", kUnplaced);
    addPreferenceResetHandler(this);
}

TpModelessDialogManager::~TpModelessDialogManager() {
    removePreferenceResetHandler(this);
}

bool TpModelessDialogManager::isPaneUIEnabled() {
    return std::getenv("KLV_HIDE_PANE_UI") == nullptr;
}

bool TpModelessDialogManager::isPaletteUIEnabled() {
    return std::getenv("KLV_SHOW_PALETTE_UI") != nullptr;
}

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
}

void TpModelessDialogManager::onPreferencesReset(int32_t kinds) {
    for (const Key& key : kKeys)
        if ((kinds & key.group) || (kinds & kResetInterface))
            resetUserPreference(IString(key.name));
}
