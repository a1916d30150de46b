/*
 * Turns a brush id into a complete parameter record by looking it up in one constant table. The id
 * becomes a row index, the row's stamp values go through the TpBrushParameters constructor, the
 * two entries of its meta set go into the metaParameters map, and the icon and texture names are
 * filled in last. An id outside the table takes the default pencil, relabelled as a do-it-yourself
 * brush. The tables are constant and every call returns a new record, so a caller can change its
 * copy without affecting later calls.
 */
#include "Application/BrushTool/Model/BrushDefinitions.h"

#include "Application/BrushTool/Model/BrushModelPrivate.h"

using ktString::IString;

namespace {

// The meta parameter sets of the do-it-yourself brushes.
const BrushMetaSpec kDiyFineSize[] = {{u"size", 5.808264f, 0.1f, 14.0f, 0.1f}, {}};
// Both entries are filled, so no empty one follows. The builder reads entries 0 and 1 of a set and
// does not scan for an end, so a third slider added here would be ignored until the builder reads
// it too.
const BrushMetaSpec kDiyMarker[] = {{u"size", 16.0f, 2.0f, 80.0f, 0.1f},
                                    {u"slant", 120.0f, 0.0f, 180.0f, 1.0f}};
// Entries land in a map under their name, so the two names of a set must differ: a repeated name
// would overwrite the first entry.
const BrushMetaSpec kDiySoftEraser[] = {{u"flow", 0.35f, 0.01f, 1.0f, 0.01f},
                                        {u"size", 25.0f, 5.0f, 255.0f, 0.1f}};
// Shared by many rows whose stamps differ widely. The slider's size and the row's radii are
// separate values that nothing here reconciles: row 215 has size 24 with radii 80 to 140.
const BrushMetaSpec kDiyOpacitySize[] = {{u"opacity", 0.95f, 0.01f, 1.0f, 0.01f},
                                         {u"size", 24.0f, 2.0f, 255.0f, 0.1f}};
// The empty second entry has a null name, which insertBrushMeta skips. It must stay, because the
// builder reads entry 1 of each set and would run past the end of a one-element array.
const BrushMetaSpec kDiySmallSize[] = {{u"size", 1.252081f, 0.1f, 14.0f, 0.1f}, {}};
// Used by row 227 alone, whose maximum radius of 254 is close to this size.
const BrushMetaSpec kDiyWideBrush[] = {{u"opacity", 0.95f, 0.01f, 1.0f, 0.01f},
                                       {u"size", 253.94014f, 2.0f, 255.0f, 0.1f}};
// Used by row 238 alone.
const BrushMetaSpec kDiyHatch[] = {{u"size", 3.5f, 1.0f, 20.0f, 0.1f}, {}};
// Used by rows 240, 246 and 249, which have low opacities, from 0.05 up to 0.4.
const BrushMetaSpec kDiyFlow[] = {{u"flow", 0.1f, 0.01f, 1.0f, 0.01f},
                                  {u"size", 50.0f, 5.0f, 255.0f, 0.1f}};
// Differs from kDiyOpacitySize in the starting size alone; row 241 is its one user.
const BrushMetaSpec kDiyHatching[] = {{u"opacity", 0.95f, 0.01f, 1.0f, 0.01f},
                                      {u"size", 37.89498f, 2.0f, 255.0f, 0.1f}};
// Used by row 243 alone.
const BrushMetaSpec kDiyPencilSize[] = {{u"size", 2.1f, 0.1f, 14.0f, 0.1f}, {}};
// The slant repeats the angle of row 245, the one user of this set, as the slant of 120 in
// kDiyMarker repeats the angle of row 204. Change each pair together, or the slider starts at a
// value the stamp does not have.
const BrushMetaSpec kDiyChisel[] = {{u"size", 6.0f, 2.0f, 24.0f, 0.1f},
                                    {u"slant", 41.0f, 0.0f, 180.0f, 1.0f}};

// One brush as a flat row, filled by position. Neighbouring columns often share a type, so two
// swapped numbers still compile; the order here has to match both the column heading above the
// rows and each row. The text pointers refer to string literals, which live as long as the
// program.
struct DiyRow {
    int32_t id;
    const char16_t* icon;
    const char16_t* texture; // null: no stamp texture
    float spacingBias;
    float spacingNoise;
    float rotationJitter;
    bool useMarkerBlend;
    bool useStrokeTimer;
    bool rotateToStroke;
    // The rows use the values 0, 2 and 4.
    int32_t profile;
    float minRadius;
    float maxRadius;
    float minOpacity;
    float maxOpacity;
    float squish;
    float angle;
    // Not limited to 1: the eraser (205) has 0 and row 245 has 1.2.
    float paintOpacity;
    bool eraser;
    // Points to the first of exactly two entries and must not be null, since the builder reads
    // both without a check.
    const BrushMetaSpec* meta;
};

// The do-it-yourself brushes, ids 201 to 254 in order. The stamp values of
// 201, 204, 205, 208, 211, 215, 238 and 245 are the factory's own; the
// other rows are this program's choices, made to look like their names
// within the factory's ranges (spacing 0.1 to 10, spacing noise 0 to 2.83,
// rotation jitter 0 to 180, radii 0.1 to 255, opacities 0.01 to 1, squish
// 0.2 to 1, angle 0 to 360).
const DiyRow kDiyRows[] = {
    // id, icon, texture, spacing, noise, rotJitter, marker, timer, rotate, profile,
    // minR, maxR, minO, maxO, squish, angle, paintOpacity, eraser, meta
    {201, u"Pencil_Sharp", nullptr, 2.6f, 0, 0, false, false, false, 0, 1, 2, 0.2f, 0.9f, 1, 0, 1,
     false, kDiyFineSize},
    {202, u"Soft_Airbrush", nullptr, 1, 0, 0, false, false, false, 0, 20, 20, 0.01f, 0.05f, 1, 0, 1,
     false, kDiyFineSize},
    {203, u"Medium_Brush", nullptr, 1, 0, 0, false, false, false, 2, 8, 12, 0.9f, 0.95f, 1, 0, 1,
     false, kDiyFineSize},
    {204, u"Marker_Large", nullptr, 1, 0, 0, true, true, false, 2, 20, 20, 0.66f, 0.66f, 0.6f, 120,
     1, false, kDiyMarker},
    {205, u"Soft_Eraser", nullptr, 1, 0, 0, false, false, false, 0, 5, 20, 0.1f, 0.2f, 1, 0, 0,
     true, kDiySoftEraser},
    {206, u"Chisel_Tip", nullptr, 1, 0, 0, false, false, false, 0, 8, 8, 0.74f, 0.82f, 0.2f, 41, 1,
     false, kDiyFineSize},
    {207, u"Hard_Airbrush", nullptr, 1, 0, 0, false, false, false, 2, 16, 16, 0.02f, 0.1f, 1, 0, 1,
     false, kDiyFineSize},
    {208, u"PaintBrush", u"PaintBrush.tif", 1, 0, 0, false, false, true, 4, 25, 25, 0.9f, 0.9f,
     0.5f, 0, 1, false, kDiyFineSize},
    {209, u"Ball_Point_Pen", nullptr, 1, 0, 0, false, false, false, 0, 1.3f, 1.3f, 0.2f, 0.5f, 1, 0,
     1, false, kDiyFineSize},
    {210, u"Felt_Pen", nullptr, 1, 0, 0, false, false, false, 0, 2.5f, 6.5f, 0.25f, 0.8f, 1, 0, 1,
     false, kDiyFineSize},
    {211, u"Pencil_1", nullptr, 3, 2, 45, false, false, false, 2, 1, 4, 0.5f, 0.5f, 0.25f, 0, 1,
     false, kDiyFineSize},
    {212, u"Pencil_2", u"Pencil 2.tif", 1.5f, 0.5f, 30, false, false, false, 2, 1.5f, 4, 0.3f, 0.6f,
     1, 0, 1, false, kDiyFineSize},
    {213, u"Pencil_3", u"Pencil 3.tif", 1.5f, 0.5f, 45, false, false, false, 2, 2, 5, 0.3f, 0.7f, 1,
     0, 1, false, kDiyFineSize},
    {214, u"Pencil_4", u"Pencil 4.tif", 2, 1, 60, false, false, false, 2, 3, 6, 0.25f, 0.6f, 1, 0,
     1, false, kDiyFineSize},
    {215, u"Paint_Splatter_1", u"Paint Splatter 1.tif", 1.084353f, 1.6f, 90, false, false, true, 4,
     80, 140, 0.571429f, 0.747945f, 1, 123, 1, false, kDiyOpacitySize},
    {216, u"Paint_Splatter_2", u"Paint Splatter 2.tif", 2.5f, 2, 180, false, false, true, 4, 20, 40,
     0.6f, 0.9f, 1, 0, 1, false, kDiySmallSize},
    {217, u"Paint_Splatter_3", u"Paint Splatter 3.tif", 2.5f, 2, 180, false, false, true, 4, 25, 50,
     0.6f, 0.9f, 1, 0, 1, false, kDiySmallSize},
    {218, u"Paint_Splatter_4", u"Ink Splatter.tif", 3, 2.5f, 180, false, false, true, 4, 15, 45,
     0.7f, 1, 1, 0, 1, false, kDiySmallSize},
    {219, u"Charcoal", u"Charcoal.tif", 0.5f, 0.5f, 20, false, false, true, 2, 10, 24, 0.3f, 0.8f,
     0.8f, 0, 1, false, kDiyOpacitySize},
    {220, u"Hatching_1", u"Hatching 1.tif", 1.5f, 0.3f, 10, false, false, true, 2, 20, 30, 0.5f,
     0.9f, 1, 0, 1, false, kDiyOpacitySize},
    {221, u"Thorny", u"Thorny.tif", 1.2f, 0.5f, 30, false, false, true, 4, 20, 30, 0.8f, 1, 1, 0, 1,
     false, kDiyOpacitySize},
    {222, u"Dotted_1", u"Dotted_1.tif", 3, 0, 0, false, false, false, 4, 6, 10, 0.9f, 1, 1, 0, 1,
     false, kDiyOpacitySize},
    {223, u"Dotted_2", u"Dotted_2.tif", 4, 0.5f, 0, false, false, false, 4, 8, 12, 0.9f, 1, 1, 0, 1,
     false, kDiyOpacitySize},
    {224, u"Brush_1", u"Brush 1.tif", 0.3f, 0, 0, false, false, true, 2, 16, 24, 0.5f, 0.9f, 1, 0,
     1, false, kDiyOpacitySize},
    {225, u"Brush_2", u"Brush 2.tif", 0.3f, 0.1f, 5, false, false, true, 2, 18, 26, 0.5f, 0.9f, 1,
     0, 1, false, kDiyOpacitySize},
    {226, u"Brush_3", u"Brush 3.tif", 0.25f, 0.2f, 10, false, false, true, 2, 14, 24, 0.4f, 0.85f,
     1, 0, 1, false, kDiyOpacitySize},
    {227, u"Brush_4", u"Brush 4.tif", 0.2f, 0, 0, false, false, true, 2, 120, 254, 0.6f, 0.95f, 1,
     0, 1, false, kDiyWideBrush},
    {228, u"Brush_5", u"Brush 5.tif", 0.3f, 0.2f, 10, false, false, true, 2, 16, 24, 0.45f, 0.9f,
     0.9f, 0, 1, false, kDiyOpacitySize},
    {229, u"Brush_6", u"Brush 6.tif", 0.35f, 0.2f, 15, false, false, true, 2, 18, 28, 0.5f, 0.9f,
     0.8f, 0, 1, false, kDiyOpacitySize},
    {230, u"Brush_7", u"Brush 7.tif", 0.4f, 0.3f, 20, false, false, true, 2, 20, 30, 0.5f, 0.95f, 1,
     0, 1, false, kDiyOpacitySize},
    {231, u"Dotted_3", u"Dotted 3.tif", 3.5f, 0.8f, 0, false, false, false, 4, 4, 10, 0.8f, 1, 1, 0,
     1, false, kDiyOpacitySize},
    {232, u"Shape_1", u"Pencil dragonfly.tif", 4, 1.5f, 90, false, false, true, 4, 20, 40, 0.9f, 1,
     1, 0, 1, false, kDiySmallSize},
    {233, u"Tube", u"Tube.tif", 0.2f, 0, 0, false, false, true, 2, 10, 16, 0.9f, 1, 0.5f, 90, 1,
     false, kDiySmallSize},
    {234, u"PaintBrush_1", u"Paintbrush 1.tif", 0.15f, 0.05f, 0, false, false, true, 4, 20, 30,
     0.7f, 0.9f, 1, 0, 1, false, kDiyOpacitySize},
    {235, u"PaintBrush_2", u"Paintbrush 2.tif", 0.15f, 0.05f, 0, false, false, true, 4, 22, 32,
     0.6f, 0.9f, 1, 0, 1, false, kDiyOpacitySize},
    {236, u"PaintBrush_3", u"Paintbrush 3.tif", 0.2f, 0.1f, 0, false, false, true, 4, 18, 28, 0.6f,
     0.85f, 1, 0, 1, false, kDiyOpacitySize},
    {237, u"Dry_Ink", u"Dry Ink.tif", 0.5f, 0.4f, 10, false, false, true, 2, 6, 14, 0.6f, 1, 1, 0,
     1, false, kDiySmallSize},
    {238, u"Hatch", u"Hatch.tif", 1, 0, 0, true, true, true, 0, 20, 30, 0.22f, 1, 1, 55, 1, false,
     kDiyHatch},
    {239, u"Hr", u"Hr.tif", 1, 0.5f, 20, false, false, true, 2, 16, 24, 0.7f, 1, 1, 0, 1, false,
     kDiyOpacitySize},
    {240, u"Fibre", u"Fibre.tif", 1.5f, 1, 180, false, false, false, 0, 40, 60, 0.05f, 0.3f, 1, 0,
     1, false, kDiyFlow},
    {241, u"Hatching_2", u"Hatching 2.tif", 1.2f, 0.3f, 10, false, false, true, 2, 25, 38, 0.5f,
     0.9f, 1, 0, 1, false, kDiyHatching},
    {242, u"Feather", u"feathery.tif", 2, 1, 60, false, false, true, 4, 20, 30, 0.7f, 1, 1, 0, 1,
     false, kDiyOpacitySize},
    {243, u"Spider_web", u"Web.tif", 5, 1.5f, 180, false, false, true, 4, 15, 30, 0.8f, 1, 1, 0, 1,
     false, kDiyPencilSize},
    {244, u"Camo", u"Camo.tif", 1, 1, 90, false, false, true, 4, 20, 30, 0.8f, 1, 1, 0, 1, false,
     kDiyOpacitySize},
    {245, u"Splatter", u"Splatter.tif", 0.9f, 0, 140, false, false, true, 0, 50, 50, 0.2f, 0.2f, 1,
     41, 1.2f, false, kDiyChisel},
    {246, u"M_Pencil_3", u"M_Pencil_3.tif", 0.8f, 0.3f, 20, false, false, true, 2, 30, 50, 0.05f,
     0.3f, 1, 0, 1, false, kDiyFlow},
    {247, u"Sparkle", u"Sparkle.tif", 4, 2, 180, false, false, true, 4, 10, 30, 0.8f, 1, 1, 0, 1,
     false, kDiyOpacitySize},
    {248, u"Anemone_2", u"Anemone_2.tif", 3, 1.5f, 120, false, false, true, 4, 20, 32, 0.8f, 1, 1,
     0, 1, false, kDiyOpacitySize},
    {249, u"Drops", u"Drops.tif", 3, 2, 0, false, false, false, 4, 20, 50, 0.1f, 0.4f, 1, 0, 1,
     false, kDiyFlow},
    {250, u"Scrathes", u"Scrathes.tif", 1.5f, 1, 45, false, false, true, 2, 18, 28, 0.6f, 1, 1, 0,
     1, false, kDiyOpacitySize},
    {251, u"Abstract_1", u"Abstract 1.tif", 3, 2, 180, false, false, true, 4, 20, 40, 0.8f, 1, 1, 0,
     1, false, kDiySmallSize},
    {252, u"Abstract_2", u"Abstract 2.tif", 3, 2, 180, false, false, true, 4, 20, 40, 0.8f, 1, 1, 0,
     1, false, kDiySmallSize},
    {253, u"Spline_1", u"Spline 1.tif", 0.3f, 0, 0, false, false, true, 2, 10, 20, 0.8f, 1, 1, 0, 1,
     false, kDiySmallSize},
    {254, u"Spline_02", u"Spline 2.tif", 0.3f, 0, 0, false, false, true, 2, 10, 20, 0.8f, 1, 1, 0,
     1, false, kDiySmallSize},
};

// The id of row 0. The table has no gaps, so the id of a row is this number plus its index.
constexpr int32_t kFirstDiyId = 201;
// Counted from the table, so a row appended at the end becomes a valid id by itself. With 54 rows
// the ids end at 254.
constexpr int32_t kDiyCount = static_cast<int32_t>(sizeof kDiyRows / sizeof kDiyRows[0]);
// Written into each record made here, the fallback included, whatever tool the brush resembles.
constexpr int32_t kDiyMediaType = 23;

} // namespace

// Builds the record for ids 201 to 254 from the table and for any other id from the pencil, so the
// caller gets a usable brush either way and no error. For example, id 245 reads row 44.
TpBrushParameters doItYourselfBrushParameters(int32_t id) {
    // Checked before the subtraction below, so a negative or large id cannot index outside the
    // table. The upper bound is exclusive: 254 passes and 255 does not.
    if (id < kFirstDiyId || id >= kFirstDiyId + kDiyCount) {
        // Starts from the finished pencil, with its size slider and the stamp that goes with it,
        // and changes three fields. The custom type becomes "shape" although no texture name is
        // set here.
        TpBrushParameters fallback = defaultBrushParameters(0);
        fallback.mediaType = kDiyMediaType;
        fallback.customBrushType = IString(u"shape");
        fallback.useTextureIcon = false;
        return fallback;
    }
    // The row is found by position and its own id is not compared. Removing or inserting a row in
    // the middle would therefore give every later id the stamp of a neighbour; new rows belong at
    // the end.
    const DiyRow& r = kDiyRows[id - kFirstDiyId];
    // The arguments are matched by position, each minimum before its maximum. The literal false
    // before the eraser flag and the closing 0 are the same for every brush and so have no column.
    TpBrushParameters p(r.spacingBias, r.spacingNoise, r.rotationJitter, r.useMarkerBlend,
                        r.useStrokeTimer, r.rotateToStroke, r.profile, r.minRadius, r.maxRadius,
                        r.minOpacity, r.maxOpacity, r.squish, r.angle, r.paintOpacity, false,
                        r.eraser, kDiyMediaType, 0);
    // Both entries are offered, and one without a name adds nothing: brush 201 ends up with "size"
    // alone, brush 205 with "flow" and "size".
    insertBrushMeta(p, r.meta[0]);
    insertBrushMeta(p, r.meta[1]);
    p.personalizedIcon = IString(r.icon);
    // The icon is taken from the name set above, so the flag is cleared for textured brushes as
    // well.
    p.useTextureIcon = false;
    // Name and type are set together or not at all. The ten rows with a null texture, 201 to 207
    // and 209 to 211, keep what the constructor gave both fields.
    if (r.texture) {
        p.customBrushName = IString(r.texture);
        p.customBrushType = IString(u"shape");
    }
    // The stamp leaves as the row states it. No curve is applied, and applyMetaParameters leaves
    // this media type unchanged too, so a later call to it does not replace these radii and
    // opacities.
    return p;
}
