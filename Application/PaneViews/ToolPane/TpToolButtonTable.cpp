/*
 * Fills a map of buttons by id, then builds the displayed list from a fixed order that refers to
 * those ids. Lookups by position go through the list and lookups by id through the map, and both
 * share the same button objects. Two further methods link the buttons to the current tool: one
 * maps a tool id to a button id, the other passes selection changes to a callback and keeps the
 * Free button in step.
 */
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"

#include "Components/Base/OS/ktResourceManager.h"

TpToolButtonTable::TpToolButtonTable() {
    // The flags are sums of the Flag bits: 0x0B is runs-command, momentary and disableable, 0x48
    // is guide and runs-command, 0x14 is shape mode and stays-checked. The ids name buttons and
    // are not positions: 21 is shown right after 9.
    addButton(0, 0x0B, 532, "palette_undo", u"Undo (Ctrl+Z)");
    addButton(1, 0x0B, 533, "palette_redo", u"Redo (Ctrl+Y)");
    addButton(2, 0x20, 506, "palette_select", u"Select (M)");
    addButton(3, 0x20, 503, "palette_lasso", u"Lasso Select (L)");
    addButton(4, 0x20, 540, "palette_transformcrop", u"Crop");
    addButton(5, 0x20, 502, "palette_panzoom", u"Zoom/Rotate/Move Canvas (Spacebar)");
    addButton(6, 0x0A, 602, "palette_layer_text_new", u"Add Text Layer");
    addButton(7, 0x20, 589, "palette_transformlayer", u"Move/Rotate/Scale Layer (V)");
    addButton(8, 0x48, 604, "palette_ruler", u"Ruler (R)");
    addButton(9, 0x48, 605, "palette_ellipse", u"Ellipse (E)");
    addButton(21, 0x48, 637, "palette_french_curve", u"French Curve (F)");
    addButton(10, 0x48, 606, "palette_xsymmetry", u"Symmetry X (X)");
    addButton(11, 0x48, 607, "palette_ysymmetry", u"Symmetry Y (Y)");
    addButton(12, 0x14, 612, "palette_no_shapes", u"Free");
    addButton(23, 0x14, 638, "palette_smooth", u"Steady Stroke");
    addButton(13, 0x14, 608, "palette_line", u"Line");
    addButton(14, 0x14, 609, "palette_rectangle", u"Rectangle");
    addButton(15, 0x14, 611, "palette_polyline", u"Polyline");
    addButton(16, 0x14, 610, "palette_oval", u"Oval");
    addButton(17, 0x0A, 504, "palette_layerEditor", u"Layers");
    addButton(18, 0x0A, 513, "palette_brushEditor", u"Brush Palette");
    addButton(19, 0x0A, 559, "palette_colorEditor", u"Colors Editor");
    addButton(20, 0x0A, 622, "palette_nuvexLibrary", u"Nuvex Library");

    // The palette order; -2 separates the groups, never twice in a row.
    static const int kOrder[] = {
        0,  1,  kSeparatorId, 2,  3,  4,  5,  6,  7,  kSeparatorId, 8,  9,  21,
        10, 11, kSeparatorId, 12, 23, 13, 14, 15, 16, kSeparatorId, 17, 18, 19,
        20};
    std::vector<int> ids;
    ids.reserve(25);
    // A separator that follows another is dropped, so taking out a whole group from the order
    // leaves one separator and not two.
    for (int id : kOrder)
        if (id != kSeparatorId || ids.empty() || ids.back() != kSeparatorId)
            ids.push_back(id);
    order_.reserve(ids.size());
    for (int id : ids) {
        // The separator id is never in the map, so it gets a default button, whose id is -2. The
        // list therefore holds no null pointer, and an id without a button would show as a
        // separator.
        auto found = byId_.find(id);
        order_.push_back(found != byId_.end() ? found->second : std::make_shared<TpToolButton>());
    }
}

void TpToolButtonTable::addButton(int buttonId, int buttonFlags, int commandId,
                                  const char* iconName, const char16_t* tooltip) {
    // Keeps the separator id out of the map, which the building of the order relies on.
    if (buttonId == kSeparatorId)
        return;
    auto button = std::make_shared<TpToolButton>();
    button->buttonId = buttonId;
    button->commandId = commandId;
    button->flags = buttonFlags;
    button->iconName = ktString::IString(iconName, ktString::UTF8);
    button->tooltip = ktResourceManager::localized(tooltip);
    // A second button with the same id replaces the first.
    byId_[buttonId] = button;
}

void TpToolButtonTable::imageNamesAt(int position, ktString::IString& normal,
                                     ktString::IString& rollover, ktString::IString& pressed,
                                     ktString::IString& disabled) const {
    // Clearing all four first means a separator returns empty names and not what the caller's
    // strings held before. The position must lie between 0 and count() - 1, as it indexes the list
    // directly.
    normal = rollover = pressed = disabled = ktString::IString();
    const TpToolButton& b = *order_[size_t(position)];
    if (b.iconName.isEmpty())
        return;
    normal = b.iconName + u".png";
    rollover = b.iconName + u"_over.png";
    pressed = b.iconName + u"_press.png";
    // Disableable is tested before momentary and wins when both are set. Undo (0x0B) gets
    // palette_undo_over.png as its pressed picture, while Layers (0x0A) gets
    // palette_layerEditor.png.
    if (b.flags & ToolButtonDisableable) {
        pressed = rollover;
        disabled = b.iconName + u"_disabled.png";
    } else if (b.flags & ToolButtonMomentary) {
        pressed = normal;
    }
}

int TpToolButtonTable::flags(int buttonId) const {
    auto found = byId_.find(buttonId);
    return found != byId_.end() ? found->second->flags : 0;
}

int TpToolButtonTable::commandOf(int buttonId) const {
    auto found = byId_.find(buttonId);
    return found != byId_.end() ? found->second->commandId : -1;
}

const TpToolButtonTable& getToolButtonTable() {
    static const TpToolButtonTable table;
    return table;
}

// Tool ids and button ids are separate numberings that overlap: tool 13 belongs to button 8, while
// button 13 is Line, shown for tool 17.
int TpToolButtonTable::buttonForTool(int32_t toolId) {
    switch (toolId) {
    case 0:
    case 6:
    case 7:
        return kFreeButtonId;
    case 2:
        return 2;
    case 4:
        return 7;
    case 5:
        return 5;
    case 8:
        return 3;
    case 13:
        return 8;
    case 14:
        return 9;
    case 16:
        return 4;
    case 17:
        return 13;
    case 18:
        return 14;
    case 19:
        return 16;
    case 20:
        return 15;
    case 22:
        return 21;
    case 23:
        return 22;
    case 24:
        return 23;
    case 602:
        return 6;
    default:
        return -1;
    }
}

void TpToolButtonTable::showToolState(int button, bool active, bool busy,
                                      const std::function<void(int, bool)>& setSelected) const {
    if (button == kFreeButtonId && busy)
        return;
    // The button itself is set first and Free after it. A button with neither tool, shape nor
    // guide flag, or an unknown id, stops at this one call.
    setSelected(button, active);
    const int f = flags(button);
    const bool tool = f & ToolButtonTool;
    const bool shape = f & ToolButtonShapeMode;
    const bool guide = f & ToolButtonGuide;
    if (active) {
        // Without the test for Free, switching Free on would switch it off again at once. Select
        // (0x20) and Line (0x14) clear Free here, while Ruler (0x48) goes on to select it.
        if (tool || (shape && button != kFreeButtonId))
            setSelected(kFreeButtonId, false);
        else if (guide)
            setSelected(kFreeButtonId, true);
    } else if (!shape && (tool || guide)) {
        // A shape mode that is switched off leaves Free as it is; only a tool or a guide brings it
        // back.
        setSelected(kFreeButtonId, true);
    }
}
