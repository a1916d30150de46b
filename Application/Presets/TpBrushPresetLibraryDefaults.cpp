/*
 * Holds the factory brush tables and turns them into presets, groups and the quick group.
 * buildToolPresets comes first: it makes the tool and brand presets that the Basic and Nuvex
 * groups clone, and the prototypes that addDiyPreset falls back on. The other factory groups take
 * their presets from a temporary map keyed by id, with a list of ids giving membership and order.
 * Each member passes through addPresetToGroup, which also files it in presetsById_.
 * resetToDefaults empties this shared state and runs the whole build again, while ensureBasicGroup
 * puts back the Basic group alone.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/Presets/TpPresetCommands.h"

#include <iterator>

using ktString::IString;

namespace {

// The id becomes the preset's cmdId, while mediaType picks the parameters it starts from. The two
// are separate numbers: Airbrush has id 1 but media type 3. The tables fill the fields by
// position.
struct ToolPresetRow {
    int32_t id;
    int32_t mediaType;
    const char16_t* iconName;
    const char16_t* name;
};

// The tool presets in the tool list's order, ids 0 to 13.
const ToolPresetRow kToolPresetRows[] = {
    {0, 0, u"palette_pencil", u"Pencil"},
    {1, 3, u"palette_airbrush", u"Airbrush"},
    {2, 4, u"palette_marker", u"Marker"},
    {3, 7, u"palette_chiselPen", u"Chisel Tip Pen"},
    {4, 1, u"palette_pen", u"Ballpoint Pen"},
    {5, 2, u"palette_brush", u"Paintbrush"},
    {6, 8, u"palette_feltPen", u"Felt Tip Pen"},
    {7, 5, u"palette_smear", u"Smear"},
    {8, 12, u"palette_brushBlur", u"Blur"},
    {9, 13, u"palette_brushSharpen", u"Sharpen"},
    {10, 6, u"palette_hardEraser", u"Hard Eraser"},
    {11, 9, u"palette_softEraser", u"Soft Eraser"},
    {12, 10, u"palette_floodFill", u"Flood Fill"},
    {13, 11, u"palette_floodFillAll", u"Flood Fill All Visible Layers"},
};

// The marker brand's nibs; each nib's id is its media type.
const ToolPresetRow kBrandPresetRows[] = {
    {18, 18, u"palette_nuvex_threadpoint", u"Nuvex Threadpoint"},
    {19, 19, u"palette_nuvex_threadpointSP", u"Nuvex Technical Pen"},
    {14, 14, u"palette_nuvex_oval", u"Nuvex Soft Tip Nib"},
    {15, 15, u"palette_nuvex_square_fine", u"Nuvex Needle Nib"},
    {16, 16, u"palette_nuvex_square_medium", u"Nuvex Half Wedge Nib"},
    {17, 17, u"palette_nuvex_wide", u"Nuvex Bold Wedge Nib"},
};

// A factory preset that paints with a stamp texture. The stored names and
// icon names are kept as the factory wrote them, misspellings included:
// users' files and recordings name them.
struct TexturePresetRow {
    // Becomes both the cmdId and the map key, so it must be unique across the factory tables. The
    // prototype rows hold 0 here, and prototypeFrom does not read it.
    int32_t id;
    // Null in the prototype rows, which is why only texturePresetsInto may turn it into a string.
    const char16_t* name;
    const char16_t* texture;
    // Goes into personalizedIcon, whereas the tool and do-it-yourself rows fill iconName.
    const char16_t* icon;
    // From here on the rows are mostly bare floats matched by position. A field inserted or
    // swapped still compiles and shifts the values of every row, so change the tables along with
    // the struct.
    float spacingBias;
    float spacingNoise;
    bool rotateToStroke;
    float minRadius;
    float maxRadius;
    float minOpacity;
    float maxOpacity;
    float squish;
    // Kept apart from smudgeStrength because the two can differ: row 151 has 0.27 here and 0.75
    // there.
    float strength;
    // Also independent of smudgeBlending: row 102 has 0.21 here and 0.82 there.
    float blending;
    // The starting value of the "size" meta parameter. It usually equals maxRadius but is not
    // derived from it: row 107 has a maxRadius of 105.8 and a size of 105.6.
    float size;
    float smudgeStrength;
    float smudgeBlending;
};

// Row order is the order of the Synthetic Paint group, since texturePresetsInto collects the ids
// as it walks the table.
const TexturePresetRow kSyntheticPaintRows[] = {
    {100, u"Synthetic Soft Round Brush", u"Soft Round Brush.tif", u"palette_Soft_round_brush", 0.1f,
     0, false, 17.2f, 17.2f, 0.79f, 0.79f, 1, 0.75f, 0.8f, 17.2f, 0.75f, 0.8f},
    {101, u"Synthetic Soft Round Brush 2", u"Soft Round Brush 2.tif", u"palette_Soft_round_brush2",
     0.1f, 0, true, 30, 30, 0.48f, 0.48f, 1, 0.67f, 0.48f, 30, 0.67f, 0.48f},
    {102, u"Synthetic Round Bristle Brush", u"Round Bristle Brush.tif",
     u"palette_Round_bristle_brush", 0.1f, 0, false, 44.5f, 70.5f, 0.21f, 0.82f, 1, 0.75f, 0.21f,
     70.5f, 0.75f, 0.82f},
    {103, u"Synthetic Coarse Round Brush", u"Coarse Round Brush.tif", u"palette_Coarse_round_brush",
     0.1f, 0, false, 16.2f, 75.2f, 0.3f, 0.8f, 1, 0.8f, 0.8f, 75.2f, 0.8f, 0.8f},
    {104, u"Synthetic Web Brush", u"Web.tif", u"palette_Web_Brush", 0.1f, 0, false, 57.2f, 57.2f,
     0.8f, 0.8f, 1, 0.4f, 0.8f, 57.2f, 0.4f, 0.8f},
    {105, u"Synthetic Bristle Round Brush", u"Bristle Round Brush.tif",
     u"palette_Bristle_round_brush", 0.1f, 0, true, 24, 75.2f, 0.08f, 0.53f, 1, 0.74f, 0.53f, 75.2f,
     0.74f, 0.53f},
    {106, u"Synthetic Flat Brush 3", u"Flat Brush 3.tif", u"palette_Flat_brush3", 0.1f, 0, true,
     27.5f, 27.5f, 0.53f, 0.53f, 1, 0.75f, 0.53f, 27.5f, 0.75f, 0.53f},
    {107, u"Synthetic Fan Brush", u"Fan Brush.tif", u"palette_Fan_brush", 0.2f, 0, true, 68, 105.8f,
     0.19f, 0.32f, 1, 0.27f, 0.32f, 105.6f, 0.27f, 0.32f},
    {108, u"Synthetic Soft Flat Brush", u"Soft Flat Brush.tif", u"palette_Soft_flat_brush", 0.1f, 0,
     true, 40.1f, 40.1f, 0.83f, 0.83f, 1, 0.9f, 0.83f, 40.1f, 0.9f, 0.83f},
    {109, u"Synthetic Soft Flat Brush 2", u"Soft Flat Brush 2.tif", u"palette_Soft_flat_brush2",
     0.1f, 0, true, 37.3f, 37.3f, 0.31f, 0.51f, 1, 0.5f, 0.51f, 37.3f, 0.5f, 0.51f},
    {110, u"Synthetic Coarse Angular Brush", u"Coarse Angular Brush.tif",
     u"palette_Coarse_angular_brush", 0.1f, 0, true, 135, 135, 0.29f, 0.29f, 1, 0.8f, 0.29f, 135,
     0.8f, 0.29f},
    {111, u"Synthetic Heavy Flat Brush 2", u"Heavy Flat Brush 2.tif", u"palette_Heavy_flat_brush2",
     0.1f, 0, false, 22, 43.5f, 0.8f, 0.8f, 0.9f, 0.9f, 0.8f, 43.5f, 0.9f, 0.8f},
    {112, u"Synthetic Coarse Angular Brush 2", u"Coarse Angular Brush 2.tif",
     u"palette_Coarse_angular_brush2", 0.1f, 0, true, 57.5f, 57.5f, 0.14f, 0.37f, 1, 0.9f, 0.37f,
     57.5f, 0.9f, 0.37f},
    {113, u"Synthetic Heavy Flat Brush", u"Heavy Flat Brush.tif", u"palette_Heavy_flat_brush", 0.1f,
     0, false, 20.2f, 20.2f, 0.8f, 0.8f, 1, 0.74f, 0.8f, 20.2f, 0.74f, 0.8f},
    {114, u"Synthetic Flat Bristle Brush", u"Flat Bristle Brush.tif", u"palette_Flat_bristle_brush",
     0.2f, 0, true, 75.3f, 100, 0.42f, 0.75f, 1, 0.75f, 0.75f, 100, 0.75f, 0.75f},
    {115, u"Synthetic Flat Bristle Brush 2", u"Flat Bristle Brush 2.tif",
     u"palette_Flat_bristle_brush2", 0.1f, 0.2f, true, 86.7f, 86.7f, 0.12f, 0.75f, 1, 0.9f, 0.75f,
     86.7f, 0.9f, 0.75f},
    {116, u"Synthetic Flat Bristle Brush 3", u"Flat Bristle Brush 3.tif",
     u"palette_Flat_bristle_brush3", 0.1f, 0.5f, true, 42.4f, 42.4f, 0.25f, 0.25f, 1, 0.5f, 0.25f,
     42.4f, 0.5f, 0.25f},
    {117, u"Synthetic Angular Flat Brush", u"Angular Flat Brush.tif", u"palette_Angular_flat_brush",
     0.1f, 0, false, 38.3f, 38.3f, 0.86f, 0.86f, 0.51f, 0.9f, 0.86f, 38.3f, 0.9f, 0.86f},
};

// These rows reuse textures of the synthetic paint table with their own tuning: Web.tif has
// strength 0.4 in row 104 and 0.29 in row 149. A change to one table therefore does not carry over
// to the other.
const TexturePresetRow kSmudgeRows[] = {
    {149, u"Smudge Web Brush", u"Web.tif", u"palette_Smudge_Web_Brush", 0.1f, 0, false, 57.2f,
     57.2f, 0.33f, 0.33f, 1, 0.29f, 0.33f, 57.2f, 0.29f, 0.33f},
    {150, u"Smudge Flat Brush 3", u"Flat Brush 3.tif", u"palette_Smudge_Flat_brush3", 0.1f, 0, true,
     14.1f, 14.1f, 0.18f, 0.18f, 1, 0.31f, 0.18f, 14.1f, 0.31f, 0.18f},
    {151, u"Smudge Coarse Angular Brush", u"Coarse Angular Brush.tif",
     u"palette_Smudge_Coarse_angular_brush", 0.22f, 0, false, 51.3f, 51.3f, 0.29f, 0.29f, 0.32f,
     0.27f, 0.36f, 51.3f, 0.75f, 0.36f},
    {152, u"Smudge Flat Bristle Brush 3", u"Flat Bristle Brush 3.tif",
     u"palette_Smudge_Flat_bristle_brush3", 0.1f, 0.5f, true, 29.3f, 29.3f, 0.25f, 0.25f, 1, 0.32f,
     0.15f, 29.3f, 0.32f, 0.15f},
    {153, u"Smudge Soft Round Brush", u"Soft Round Brush.tif", u"palette_Smudge_Soft_round_brush",
     0.1f, 0, false, 17.2f, 17.2f, 0.79f, 0.79f, 1, 0.27f, 0.16f, 17.2f, 0.27f, 0.16f},
    {154, u"Smudge Soft Round Brush 2", u"Soft Round Brush 2.tif",
     u"palette_Smudge_Soft_round_brush2", 0.1f, 0, false, 29.4f, 29.4f, 0.48f, 0.48f, 1, 0.28f,
     0.13f, 29.4f, 0.28f, 0.13f},
    {155, u"Smudge Round Bristle Brush", u"Round Bristle Brush.tif",
     u"palette_Smudge_Round_bristle_brush", 0.1f, 0, false, 14, 14, 0.21f, 0.82f, 1, 0.3f, 0.48f,
     14, 0.3f, 0.48f},
    {156, u"Smudge Coarse Round Brush", u"Coarse Round Brush.tif",
     u"palette_Smudge_Coarse_round_brush", 0.1f, 0, false, 6.7f, 31.2f, 0.3f, 0.8f, 1, 0.35f, 0.8f,
     31.2f, 0.35f, 0.8f},
    {157, u"Smudge Soft Flat Brush", u"Soft Flat Brush.tif", u"palette_Smudge_Soft_flat_brush",
     0.1f, 0, true, 40.1f, 40.1f, 0.83f, 0.83f, 1, 0.32f, 0.28f, 40.1f, 0.32f, 0.28f},
};

// The seeds of do-it-yourself presets of the smudge family, which has no
// tool preset.
const TexturePresetRow kSyntheticPaintPrototypeRow = {0,
                                                      nullptr,
                                                      u"Soft Flat Brush.tif",
                                                      u"palette_Soft_flat_brush",
                                                      0.1f,
                                                      0,
                                                      true,
                                                      40.1f,
                                                      40.1f,
                                                      0.83f,
                                                      0.83f,
                                                      1,
                                                      0.9f,
                                                      0.83f,
                                                      40.1f,
                                                      0.9f,
                                                      0.83f};
// The values of row 149, except that both opacities and both blendings are 0.8 instead of 0.33.
// The row seeds two prototypes, smudge and colourless blender, so an edit here changes both.
const TexturePresetRow kSmudgePrototypeRow = {
    0,     nullptr, u"Web.tif", u"palette_Smudge_Web_Brush",
    0.1f,  0,       false,      57.2f,
    57.2f, 0.8f,    0.8f,       1,
    0.29f, 0.8f,    57.2f,      0.29f,
    0.8f};

// The same number as kStyleSmudge but a different constructor argument: this one goes in before
// the radii, the style goes in last.
constexpr int32_t kProfileRegularSolid = 2;
constexpr int32_t kStyleSmudge = 2;
constexpr int32_t kStyleAcrylic = 3;
// copyPreset compares stampBlendStyle with its own constant of the same value to turn a colourless
// blender into a marker, so the two must stay equal.
constexpr int32_t kStyleColorless = 4;

// The icon has a field of its own because it cannot be worked out from the name: "Pencil
// dragonfly" uses Shape_1 and "Brush 8" uses M_Pencil_3. The brush parameters are not in the row;
// they are looked up by id.
struct NamedPreset {
    int32_t id;
    const char16_t* name;
    const char16_t* iconName;
};

// The factory do-it-yourself brushes: id, name and icon.
const NamedPreset kDiyPresets[] = {
    {201, u"Hard Pencil", u"Pencil_Sharp"},
    {202, u"Soft Airbrush", u"Soft_Airbrush"},
    {203, u"Medium Brush", u"Medium_Brush"},
    {204, u"Marker Large", u"Marker_Large"},
    {205, u"Soft Eraser", u"Soft_Eraser"},
    {206, u"Chisel Tip", u"Chisel_Tip"},
    {207, u"Hard Airbrush", u"Hard_Airbrush"},
    {208, u"PaintBrush", u"PaintBrush"},
    {209, u"Ball Point Pen", u"Ball_Point_Pen"},
    {210, u"Felt Pen", u"Felt_Pen"},
    {211, u"Pencil 1", u"Pencil_1"},
    {212, u"Pencil 2", u"Pencil_2"},
    {213, u"Pencil 3", u"Pencil_3"},
    {214, u"Pencil 4", u"Pencil_4"},
    {215, u"Paint Splatter 1", u"Paint_Splatter_1"},
    {216, u"Paint Splatter 2", u"Paint_Splatter_2"},
    {217, u"Paint Splatter 3", u"Paint_Splatter_3"},
    {218, u"Paint Splatter 4", u"Paint_Splatter_4"},
    {219, u"Charcoal", u"Charcoal"},
    {220, u"Hatching 1", u"Hatching_1"},
    {221, u"Thorny", u"Thorny"},
    {222, u"Dotted_1", u"Dotted_1"},
    {223, u"Dotted_2", u"Dotted_2"},
    {224, u"Brush 1", u"Brush_1"},
    {225, u"Brush 2", u"Brush_2"},
    {226, u"Brush 3", u"Brush_3"},
    {227, u"Brush 4", u"Brush_4"},
    {228, u"Brush 5", u"Brush_5"},
    {229, u"Brush 6", u"Brush_6"},
    {230, u"Brush 7", u"Brush_7"},
    {231, u"Dotted 3", u"Dotted_3"},
    {232, u"Pencil dragonfly", u"Shape_1"},
    {233, u"Tube", u"Tube"},
    {234, u"PaintBrush 1", u"PaintBrush_1"},
    {235, u"PaintBrush 2", u"PaintBrush_2"},
    {236, u"PaintBrush 3", u"PaintBrush_3"},
    {237, u"Dry Ink", u"Dry_Ink"},
    {238, u"Hatch", u"Hatch"},
    {239, u"Hr", u"Hr"},
    {240, u"Fibre", u"Fibre"},
    {241, u"Hatching 2", u"Hatching_2"},
    {242, u"feathery", u"Feather"},
    {243, u"Web", u"Spider_web"},
    {244, u"Camo", u"Camo"},
    {245, u"Splatter", u"Splatter"},
    {246, u"Brush 8", u"M_Pencil_3"},
    {247, u"Sparkle", u"Sparkle"},
    {248, u"Anemone_2", u"Anemone_2"},
    {249, u"Drops", u"Drops"},
    {250, u"Scratches", u"Scrathes"},
    {251, u"Abstract 1", u"Abstract_1"},
    {252, u"Abstract 2", u"Abstract_2"},
    {253, u"Spline 1", u"Spline_1"},
    {254, u"Spline 2", u"Spline_02"},
};

// Laid out in two halves of 18, as rebuildQuickGroupFromGroups does it: entry i and entry i + 18
// form a pair, such as 0 with 1, 100 with 101 and 211 with 212. Insert or remove ids in both
// halves, or the later pairs shift. Each id belongs to a group that buildDefaultLibrary adds;
// buildDefaultQuickGroup copies the list without checking that.
const int32_t kQuickGroupIds[] = {0,   2,   4,   6,   10,  12,  18,  14,  16,  100, 102, 149,
                                  151, 211, 213, 234, 244, 217, 1,   3,   5,   210, 11,  13,
                                  19,  15,  17,  101, 110, 150, 155, 212, 214, 235, 219, 218};

// Shared by the table presets and the prototypes. It leaves cmdId and the preset name to the
// caller, and does not touch r.name, which may be null.
TpBrushParameters texturePresetParameters(const TexturePresetRow& r, int32_t mediaType,
                                          int32_t style) {
    // The constructor takes its arguments by position, with several neighbouring floats and bools,
    // so a swapped pair compiles unnoticed. The literals are the settings that all texture presets
    // share.
    TpBrushParameters p(r.spacingBias, r.spacingNoise, 0.0f, false, false, r.rotateToStroke,
                        kProfileRegularSolid, r.minRadius, r.maxRadius, r.minOpacity, r.maxOpacity,
                        r.squish, 0.0f, 1.0f, false, false, mediaType, style);
    p.useTextureIcon = false;
    // Type and name belong together: addCustomPreset hands both to copyTexture when it copies a
    // preset's texture.
    p.customBrushType = IString(u"shape");
    p.customBrushName = IString(r.texture);
    p.personalizedIcon = IString(r.icon);
    // The value comes first, then its range. The largest size in the tables is 135, within 0.1 to
    // 255, and the strengths and blendings below all lie between 0 and 1. A new row has to keep to
    // these ranges, as nothing here clamps it.
    p.metaParameters[IString(u"size")] = TpBrushMetaParameter{r.size, 0.1f, 255.0f, 0.1f};
    p.metaParameters[IString(u"smudge_strength")] =
        TpBrushMetaParameter{r.smudgeStrength, 0.0f, 1.0f, 0.01f};
    p.metaParameters[IString(u"smudge_blending")] =
        TpBrushMetaParameter{r.smudgeBlending, 0.0f, 1.0f, 0.01f};
    // Strength and blending are not among the constructor's arguments, so they are set here,
    // independently of the smudge meta parameters above.
    p.strength = r.strength;
    p.blending = r.blending;
    return p;
}

// Taking the array by reference lets the compiler deduce N, so rows can be added without updating
// a count. Both outputs are appended to, not cleared. An id used twice would leave one preset in
// the map but two entries in ids, and addGroupFromIds would then add that preset twice.
template <size_t N>
void texturePresetsInto(const TexturePresetRow (&rows)[N], int32_t mediaType, int32_t style,
                        std::vector<int32_t>& ids, TpBrushPresetLibrary::PresetMap& presets) {
    for (const TexturePresetRow& r : rows) {
        TpBrushPresetLibrary::PresetRef preset(new TpBrushPreset);
        preset->setParameters(texturePresetParameters(r, mediaType, style));
        // The parameters built from the row carry no id, so it is written once they are in place.
        // It must be set before the preset reaches addPresetToGroup, which indexes by it.
        preset->parameters.cmdId = r.id;
        preset->setName(IString(r.name));
        ids.push_back(r.id);
        presets[r.id] = preset;
    }
}

// The result has no id or name and joins no group. addDiyPreset reads only its parameters and
// gives the new preset its own id.
TpBrushPresetLibrary::PresetRef prototypeFrom(const TexturePresetRow& row, int32_t mediaType,
                                              int32_t style) {
    TpBrushPresetLibrary::PresetRef preset(new TpBrushPreset);
    preset->setParameters(texturePresetParameters(row, mediaType, style));
    return preset;
}

} // namespace

// Keeps one preset per media type: where two share a type, the later one replaces the earlier. The
// map refers to the very presets passed in, not to copies, and a null entry in the list is not
// allowed.
void TpBrushPresetLibrary::storeForMediaType(const std::vector<PresetRef>& presets) {
    for (const PresetRef& preset : presets)
        presetsByMediaType_[preset->parameters.mediaType] = preset;
}

// Each part is built only if it is still empty, so a second call adds nothing.
void TpBrushPresetLibrary::buildToolPresets() {
    if (toolPresets_.empty()) {
        for (const ToolPresetRow& r : kToolPresetRows) {
            PresetRef preset(new TpBrushPreset);
            // Looked up by media type and not by id: the Airbrush row asks for type 3 and then
            // gets cmdId 1.
            preset->setParameters(defaultBrushParameters(r.mediaType));
            preset->parameters.cmdId = r.id;
            preset->iconName = IString(r.iconName);
            preset->setName(IString(r.name));
            toolPresets_.push_back(preset);
        }
        storeForMediaType(toolPresets_);
    }
    if (brandPresets_.empty()) {
        for (const ToolPresetRow& r : kBrandPresetRows) {
            PresetRef preset(new TpBrushPreset);
            preset->setParameters(markerNibBrushParameters(r.mediaType));
            preset->parameters.cmdId = r.id;
            preset->iconName = IString(r.iconName);
            preset->setName(IString(r.name));
            brandPresets_.push_back(preset);
        }
        storeForMediaType(brandPresets_);
    }
    // The prototypes stay out of presetsByMediaType_. addDiyPreset looks there first and turns to
    // them only when the type has no entry.
    if (!syntheticPaintPrototype_)
        syntheticPaintPrototype_ = prototypeFrom(kSyntheticPaintPrototypeRow, 21, kStyleAcrylic);
    if (!smudgePrototype_)
        smudgePrototype_ = prototypeFrom(kSmudgePrototypeRow, 20, kStyleSmudge);
    // Uses the smudge row again; only the media type 22 and the colourless style set it apart from
    // smudgePrototype_.
    if (!colorlessBlenderPrototype_)
        colorlessBlenderPrototype_ = prototypeFrom(kSmudgePrototypeRow, 22, kStyleColorless);
}

// Builds all 54 brushes, whichever groups will want them. The Traditional, Texture, Shape and
// Splatter lists together name each id exactly once; a new row must also go into one of them, or
// its preset is dropped with the map.
void TpBrushPresetLibrary::buildDoItYourselfBrushes(PresetMap& presets) const {
    for (const NamedPreset& d : kDiyPresets) {
        PresetRef preset(new TpBrushPreset);
        preset->setParameters(doItYourselfBrushParameters(d.id));
        preset->parameters.cmdId = d.id;
        preset->iconName = IString(d.iconName);
        preset->setName(IString(d.name));
        presets[d.id] = preset;
    }
}

// The preset's id must be final here, because the index entry is not moved if cmdId changes later.
// An entry already filed under that id is replaced. A null preset is skipped, though the library
// still counts as changed.
void TpBrushPresetLibrary::addPresetToGroup(TpBrushPresetGroup& g, TpBrushPreset* preset) {
    changed_ = true;
    if (!preset)
        return;
    g.append(preset);
    presetsById_[preset->cmdId()] = preset;
}

// The order of ids decides the order in the group. An id that is not in the map is skipped
// silently, and the group is added even if nothing was found.
void TpBrushPresetLibrary::addGroupFromIds(const IString& name, const std::vector<int32_t>& ids,
                                           const PresetMap& presets) {
    changed_ = true;
    auto g = std::make_unique<TpBrushPresetGroup>();
    g->name = name;
    for (int32_t id : ids) {
        auto it = presets.find(id);
        if (it != presets.end())
            addPresetToGroup(*g, it->second.get());
    }
    groups_.push_back(std::move(g));
}

// Members are clones, so editing a preset in the group leaves the tool preset it came from as it
// was. With toolPresets_ empty this would add an empty group.
void TpBrushPresetLibrary::addBasicGroup() {
    changed_ = true;
    auto g = std::make_unique<TpBrushPresetGroup>();
    g->name = IString(u"Basic");
    // The temporary PresetRef owns the clone until the end of the statement, which gives the group
    // time to take its own reference.
    for (const PresetRef& tool : toolPresets_)
        addPresetToGroup(*g, PresetRef(tool->clone()).get());
    groups_.push_back(std::move(g));
}

void TpBrushPresetLibrary::addBrandGroup() {
    changed_ = true;
    auto owned = std::make_unique<TpBrushPresetGroup>();
    owned->name = IString(u"Nuvex");
    // Taken before the move: moving the unique_ptr changes the owner but not the group's address,
    // so g stays valid.
    TpBrushPresetGroup& g = *owned;
    groups_.push_back(std::move(owned));
    for (const PresetRef& nib : brandPresets_)
        addPresetToGroup(g, PresetRef(nib->clone()).get());
    // Registers the originals, not the clones just added, so a lookup by media type does not see
    // edits made to the group's members.
    storeForMediaType(brandPresets_);
}

// Media type 21 and the acrylic style match those of syntheticPaintPrototype_; change them in both
// places.
void TpBrushPresetLibrary::addSyntheticPaintGroup() {
    std::vector<int32_t> ids;
    PresetMap presets;
    texturePresetsInto(kSyntheticPaintRows, 21, kStyleAcrylic, ids, presets);
    addGroupFromIds(IString(u"Synthetic Paint"), ids, presets);
}

// Media type 20 and the smudge style are the pair that smudgePrototype_ uses too.
void TpBrushPresetLibrary::addSmudgeGroup() {
    std::vector<int32_t> ids;
    PresetMap presets;
    texturePresetsInto(kSmudgeRows, 20, kStyleSmudge, ids, presets);
    addGroupFromIds(IString(u"Smudge"), ids, presets);
}

// The list is in display order, not id order, so it should not be sorted or replaced by a range of
// ids.
void TpBrushPresetLibrary::addTraditionalGroup(const PresetMap& presets) {
    addGroupFromIds(
        IString(u"Traditional"),
        {201, 211, 212, 213, 214, 205, 209, 210, 202, 207, 203, 208, 206, 204, 234, 235, 236},
        presets);
}

void TpBrushPresetLibrary::addTextureGroup(const PresetMap& presets) {
    addGroupFromIds(
        IString(u"Texture"),
        {224, 225, 226, 227, 228, 229, 230, 246, 244, 219, 220, 221, 223, 238, 239, 241, 250},
        presets);
}

// Similar names do not mean the same group: Dotted_1 (222) is listed here, Dotted_2 (223) under
// Texture and Dotted 3 (231) under Splatter.
void TpBrushPresetLibrary::addShapeGroup(const PresetMap& presets) {
    addGroupFromIds(IString(u"Shape"),
                    {237, 240, 242, 243, 247, 248, 222, 249, 251, 252, 253, 254, 233}, presets);
}

void TpBrushPresetLibrary::addSplatterGroup(const PresetMap& presets) {
    addGroupFromIds(IString(u"Splatter"), {215, 216, 217, 218, 245, 231, 232}, presets);
}

// Missing groups are appended, so the factory order holds only when groups_ starts empty. If
// Smudge alone is there, it stays first and the others follow it.
void TpBrushPresetLibrary::buildDefaultLibrary() {
    changed_ = true;
    // A factory group that is already there (read from a file that broke
    // off further on) is not added a second time.
    auto missing = [this](const char16_t* name) {
        // findGroup needs somewhere to put the index; only its yes or no matters here. The test
        // goes by name, so a group that is present but short of members is not topped up.
        int32_t index = 0;
        return !findGroup(IString(name), index);
    };
    if (missing(u"Basic"))
        addBasicGroup();
    if (missing(u"Nuvex"))
        addBrandGroup();
    else
        storeForMediaType(brandPresets_);
    if (missing(u"Synthetic Paint"))
        addSyntheticPaintGroup();
    {
        // Built once for the four groups that draw on it. The scope ends the map's hold on the
        // presets, and those that went into a group live on there.
        PresetMap diy;
        buildDoItYourselfBrushes(diy);
        if (missing(u"Traditional"))
            addTraditionalGroup(diy);
        if (missing(u"Texture"))
            addTextureGroup(diy);
        if (missing(u"Shape"))
            addShapeGroup(diy);
        if (missing(u"Splatter"))
            addSplatterGroup(diy);
    }
    if (missing(u"Smudge"))
        addSmudgeGroup();
}

// Appends, so the caller must clear quickGroup_ first, as resetToDefaults does.
void TpBrushPresetLibrary::buildDefaultQuickGroup() {
    changed_ = true;
    quickGroup_.insert(quickGroup_.end(), std::begin(kQuickGroupIds), std::end(kQuickGroupIds));
}

// Splits by position within each group, not by id, and positions restart at 0 for every group.
// Groups with ids 0, 1, 2, 3 and 100, 101, 102 give the even list 0, 2, 100, 102 and the odd list
// 1, 3, 101, appended in that order.
void TpBrushPresetLibrary::rebuildQuickGroupFromGroups() {
    changed_ = true;
    std::vector<int32_t> even;
    std::vector<int32_t> odd;
    for (const auto& g : groups_)
        for (int32_t pos = 0; pos < g->count(); ++pos)
            (pos % 2 == 0 ? even : odd).push_back(g->memberAt(pos)->cmdId());
    quickGroup_.insert(quickGroup_.end(), even.begin(), even.end());
    quickGroup_.insert(quickGroup_.end(), odd.begin(), odd.end());
}

// Does nothing without tool presets, as there would be nothing to clone. A restored Basic group
// lands at the end of groups_, so its ids come last in each half of the quick group.
void TpBrushPresetLibrary::ensureBasicGroup() {
    int32_t found = 0;
    if (toolPresets_.empty() || findGroup(IString(u"Basic"), found))
        return;
    addBasicGroup();
    // The rebuild appends, so the old entries must go first or they would be listed twice. The
    // previous choice of quick presets is lost.
    quickGroup_.clear();
    rebuildQuickGroupFromGroups();
    repairedOnLoad_ = true;
    changed_ = true;
}

void TpBrushPresetLibrary::resetToDefaults() {
    changed_ = true;
    // takeCustomId increments before it returns, so the next user preset gets kFirstCustomId + 1.
    nextCustomId_ = kFirstCustomId;
    // Commands are withdrawn while the groups still hold their presets, since commandIdOf needs
    // the live member.
    for (const auto& g : groups_)
        for (int32_t pos = 0; pos < g->count(); ++pos)
            (void)leavePresetCommand(commandIdOf(*g->memberAt(pos)));
    // Must precede buildDefaultLibrary: a group left here would be found by name and kept with its
    // old members.
    groups_.clear();
    quickGroup_.clear();
    // Without this the ids of removed user presets would stay in the index.
    presetsById_.clear();
    // Relies on toolPresets_ and brandPresets_, which the reset leaves alone.
    buildDefaultLibrary();
    buildDefaultQuickGroup();
    // Comes last, when the groups hold the new presets.
    registerPresetCommands();
}
