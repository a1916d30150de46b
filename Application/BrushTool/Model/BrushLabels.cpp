/*
 * Turns media types and meta parameters into the text the brush editor shows: type names, slider
 * labels and formatted values. An editor asks `metaParameterSlider` for a slider's key and label,
 * then passes that key with the current value to `formatMetaParameterValue`, which picks the
 * notation by key. Pencil sizes also get a grade, found by comparing the size with midpoints
 * between rows of the pencil's size table, so the grades move when that table changes. Apart from
 * the constant tables, nothing is kept between calls.
 */
#include "Application/BrushTool/Model/BrushLabels.h"

#include "Application/BrushTool/Model/BrushCurves.h"
#include "Components/Base/OS/ktCLocaleScope.h"
#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <clocale>
#include <iterator>

using ktString::IString;

namespace {

constexpr int32_t kLabelPencil = 0;
constexpr int32_t kLabelDoItYourself = 23;

// Names of media types 0 to 13; 23 has its own.
const char16_t* const kMediaTypeNames[] = {
    u"Pencil",       u"Ballpoint Pen", u"Paintbrush",  u"Airbrush",
    u"Marker",       u"Smear",         u"Hard Eraser", u"Chisel Tip Pen",
    u"Felt Tip Pen", u"Soft Eraser",   u"Flood Fill",  u"Flood Fill All Visible Layers",
    u"Blur",         u"Sharpen"};

// An empty cell has a null `key`, and that is the test for "no such slider". Cell order is display
// order and may differ from the order of the factory meta parameters: the smudge types show
// blending before strength.
struct SliderCell {
    const char16_t* label;
    const char16_t* key;
};

// The brush editor's three sliders of media types 0 to 23 ({} where the
// type has no such slider).
const SliderCell kSliders[24][3] = {
    {{u"Hardness/Size:", u"size"}, {}, {}},
    {{u"Size:", u"size"}, {u"Ink Opacity:", u"opacity"}, {}},
    {{u"Size:", u"size"}, {u"Paint Opacity:", u"opacity"}, {}},
    {{u"Size:", u"size"}, {u"Flow:", u"flow"}, {}},
    {{u"Size:", u"size"}, {u"Slant:", u"slant"}, {}},
    {{u"Size of Smear:", u"size"}, {u"Amount of Smear:", u"smear_amount"}, {}},
    {{u"Size:", u"size"}, {u"Amount Erased:", u"flow"}, {}},
    {{u"Size:", u"size"}, {u"Slant:", u"slant"}, {}},
    {{u"Size:", u"size"}, {u"Tip Hardness:", u"hardness"}, {}},
    {{u"Size:", u"size"}, {u"Amount Erased:", u"flow"}, {}},
    {{u"Tolerance:", u"tolerance"}, {}, {}},
    {{u"Tolerance:", u"tolerance"}, {}, {}},
    {{u"Size:", u"size"}, {u"Strength:", u"strength"}, {}},
    {{u"Size:", u"size"}, {u"Strength:", u"strength"}, {u"Sharpness:", u"sharpness"}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {u"Slant:", u"slant"}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {u"Slant:", u"slant"}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {}},
    {{u"Size:", u"size"}, {u"Density:", u"wetness"}, {}},
    {{u"Size:", u"size"}, {u"Opacity:", u"smudge_blending"}, {u"Strength:", u"smudge_strength"}},
    {{u"Size:", u"size"}, {u"Opacity:", u"smudge_blending"}, {u"Paint Load:", u"smudge_strength"}},
    {{u"Size:", u"size"}, {u"Opacity:", u"smudge_blending"}, {u"Strength:", u"smudge_strength"}},
    {{u"Size:", u"size"}, {}, {}},
};

// Meta parameters stored as fractions but shown as percentages. A key missing here, such as
// "strength", falls through to plain decimal text.
const char16_t* const kPercentKeys[] = {
    u"flow", u"opacity", u"smear_amount", u"smudge_strength", u"smudge_blending", u"hardness"};

// Ten grades need nine boundaries; this list and `kBoundaries` in `pencilGradeName` must change
// together.
const char16_t* const kPencilGrades[] = {u"4H", u"2H", u"HB",  u"2B",  u"4B",
                                         u"6B", u"8B", u"10B", u"12B", u"14B"};

bool sameKey(const char16_t* key, const char16_t* known) {
    return IString(key).compareNoCase(IString(known)) == 0;
}

IString numberText(int kind, int decimals, double value) {
    ktNumberFormat format;
    format.kind = kind;
    format.decimals = decimals;
    format.trimZeros = false;
    return format.format(value);
}

// Fixed notation with a decimal point whatever the user's locale.
IString pointText(const char* pattern, float value) {
    // Must stay in scope until the text is formatted, since the decimal point printed depends on
    // the numeric locale at that moment.
    ktCLocaleScope point(LC_NUMERIC);
    IString text;
    text.format(pattern, static_cast<double>(value));
    return text;
}

} // namespace

IString mediaTypeDisplayName(int32_t mediaType) {
    // Types 14 to 22 and negative ones match neither test and give an empty string.
    if (mediaType >= 0 && mediaType < static_cast<int32_t>(std::size(kMediaTypeNames)))
        return ktResourceManager::localized(kMediaTypeNames[mediaType]);
    if (mediaType == kLabelDoItYourself)
        return ktResourceManager::localized(u"Do-It-Yourself Brush");
    return IString();
}

const char16_t* metaParameterSlider(int32_t mediaType, int32_t slider, IString& label) {
    // `label` is written only on success, so after a null return it still holds the caller's old
    // text. Type 13 with slider 2 gives "sharpness"; type 0 with slider 1 gives null.
    if (mediaType < 0 || mediaType >= static_cast<int32_t>(std::size(kSliders)) || slider < 0 ||
        slider > 2)
        return nullptr;
    const SliderCell& cell = kSliders[mediaType][slider];
    if (!cell.key)
        return nullptr;
    label = ktResourceManager::localized(cell.label);
    return cell.key;
}

IString formatMetaParameterValue(int32_t mediaType, const char16_t* key, float value) {
    if (!key)
        return IString();
    // The media type matters for this key alone: a pencil at 14 shows its grade, "14B", then a
    // slash and the number.
    if (sameKey(key, u"size")) {
        IString text = numberText(ktNumberFormat::Plain, 1, value);
        if (mediaType != kLabelPencil)
            return text;
        IString graded(pencilGradeName(value));
        graded.append(u'/');
        graded.append(text);
        return graded;
    }
    // An opacity of 0.8 reaches the formatter as about 80 and is shown without decimals.
    for (const char16_t* percent : kPercentKeys)
        if (sameKey(key, percent))
            return numberText(ktNumberFormat::Percent, 0, static_cast<double>(value) * 100.0);
    if (sameKey(key, u"slant"))
        return numberText(ktNumberFormat::Degrees, 0, value);
    if (sameKey(key, u"wetness"))
        return pointText("%.2f", value);
    return pointText("%.1f", value);
}

const char16_t* pencilGradeName(float size) {
    // The boundary between the keys 12 and 12.51 splits no grades: "12B"
    // runs from the boundary at 11 to the one at 13.255.
    static const int32_t kBoundaries[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    // The comparison is strict, so a size exactly on a boundary takes the softer grade: 11 gives
    // "12B". A size above the last boundary, or one that is not a number, passes no test and ends
    // as "14B".
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kBoundaries)); ++i)
        if (pencilGradeBoundary(kBoundaries[i]) > size)
            return kPencilGrades[i];
    return kPencilGrades[std::size(kPencilGrades) - 1];
}

float pencilGradeBoundary(int32_t row) {
    int32_t count = 0;
    const BrushCurveRow* rows = brushCurveTable(kLabelPencil, &count);
    // Row 0 has no row before it to form a midpoint with. The check also covers a missing table,
    // whose count is 0.
    if (row < 1 || row >= count)
        return 0.0f;
    // For row 10 the keys 12.51 and 14 give 12.51 + 1.49 * 0.5 = 13.255.
    return rows[row - 1].key + (rows[row].key - rows[row - 1].key) * 0.5f;
}
