/*
 * Exercises the brush editor controller without a window. RecordingBrushEditor implements the view
 * operations by remembering what they were given, and FakeBrushEditorPort supplies the brush
 * records and logs requests. Most tests build an EditorFixture, which stores one record as both
 * live and factory version, loads it and fills the controls; an edit is then followed through the
 * edited parameters, the port's record and the shown values. Tests that need differing records or
 * a special view state wire up port and editor by hand. Table-driven cases generally get a fresh
 * editor, so that one edit cannot colour the next.
 */
#include "Application/Editors/TpBrushEditorController.h"

#include "Application/BrushTool/Model/BrushCurves.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/Editors/TpBrushEditorPort.h"
#include "Application/Editors/TpTextureIconMaker.h"
#include "Application/Editors/tests/BrushEditorFakePort.h"
#include "Components/Base/OS/ktZIPFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using BrushEditorTest::FakeBrushEditorPort;
using ktString::IString;

namespace {

std::string brushText(const IString& s) {
    return s.asUTF8();
}

// Keeps the last thing each view operation showed.
class RecordingBrushEditor : public TpBrushEditorController {
public:
    using TpBrushEditorController::TpBrushEditorController;

    // Answers from the same flag that setCaptureChecked writes, so the controller sees its own
    // change of the check box, as it would with a real control.
    bool isCaptureOn() const override { return captureOn; }
    bool attachToWindow(void*) override { return true; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
    void destroyWindow() override {}
    void setBrushName(const IString& t) override { name = brushText(t); }
    // The file is recorded even when loading is made to fail, so after a fallback `icon` holds the
    // last file tried.
    bool setBrushIcon(const IString& f) override {
        icon = brushText(f);
        return iconLoads;
    }
    void showEditButton(bool v) override { editButton = v; }
    void refreshPreview() override { ++previews; }
    void refreshPreviewAndShape() override { ++shapePreviews; }
    void showParameterCount(int32_t c) override { parameterCount = c; }
    void layoutCustomPage() override { ++customLayouts; }
    void setParameterRange(int32_t i, float lo, float hi, float step) override {
        ranges[i] = {lo, hi, step};
    }
    void setParameterSlider(int32_t i, float v) override { sliders[i] = v; }
    void setParameterLabel(int32_t i, const IString& t) override { labels[i] = brushText(t); }
    void setWetnessLabel(int32_t, const IString& t) override { wetnessLabel = brushText(t); }
    void showMaxRadius(float v) override { shownValues["maxRadius"] = v; }
    void showMinRadius(float v) override { shownValues["minRadius"] = v; }
    void showMaxOpacity(float v) override { shownValues["maxOpacity"] = v; }
    void showMinOpacity(float v) override { shownValues["minOpacity"] = v; }
    void showSquish(float v) override { shownValues["squish"] = v; }
    void showAngle(float v) override { shownValues["angle"] = v; }
    void showSpacing(float v) override { shownValues["spacing"] = v; }
    void showSpacingNoise(float v) override { shownValues["spacingNoise"] = v; }
    void showOpacityJitter(float v) override { shownValues["opacityJitter"] = v; }
    void showRadiusJitter(float v) override { shownValues["radiusJitter"] = v; }
    void showHueJitter(float v) override { shownValues["hueJitter"] = v; }
    void showSaturationJitter(float v) override { shownValues["saturationJitter"] = v; }
    void showLightnessJitter(float v) override { shownValues["lightnessJitter"] = v; }
    void showRotationJitter(float v) override { shownValues["rotationJitter"] = v; }
    void enableWetness(bool on) override { wetnessEnabled = on; }
    void showWetness(float v) override { shownValues["wetness"] = v; }
    void selectEdge(int32_t i) override { edge = i; }
    void showRotateToStroke(bool on) override { rotateBox = on; }
    void selectTextureKind(const IString& t) override { textureKind = brushText(t); }
    void setCaptureChecked(bool on) override { captureOn = on; }
    void setColorlessBlenderChecked(bool on) override { colorlessBox = on; }
    // These controls are given no step, so it is stored as 0. The names are the same keys that
    // `shownValues` uses, which lets one ClampCase name look up both the range and the shown
    // value.
    void range(const char* n, float lo, float hi) { rangesByName[n] = {lo, hi, 0}; }
    void setMaxRadiusRange(float a, float b) override { range("maxRadius", a, b); }
    void setMinRadiusRange(float a, float b) override { range("minRadius", a, b); }
    void setMaxOpacityRange(float a, float b) override { range("maxOpacity", a, b); }
    void setMinOpacityRange(float a, float b) override { range("minOpacity", a, b); }
    void setSquishRange(float a, float b) override { range("squish", a, b); }
    void setAngleRange(float a, float b) override { range("angle", a, b); }
    void setSpacingRange(float a, float b) override { range("spacing", a, b); }
    void setSpacingNoiseRange(float a, float b) override { range("spacingNoise", a, b); }
    void setOpacityJitterRange(float a, float b) override { range("opacityJitter", a, b); }
    void setRadiusJitterRange(float a, float b) override { range("radiusJitter", a, b); }
    void setHueJitterRange(float a, float b) override { range("hueJitter", a, b); }
    void setSaturationJitterRange(float a, float b) override { range("saturationJitter", a, b); }
    void setLightnessJitterRange(float a, float b) override { range("lightnessJitter", a, b); }
    void showColorSection(bool on) override { colorSection = on; }
    void setRotationJitterRange(float a, float b) override { range("rotationJitter", a, b); }
    void setWetnessRange(float a, float b) override { range("wetness", a, b); }
    void addEdgeItem(const IString& t) override { edges.push_back(brushText(t)); }
    // A kind already in the list is not added again, so `kinds` counts distinct entries however
    // often the controls are reloaded.
    void addTextureKindItem(const IString& t) override {
        for (const std::string& k : kinds)
            if (k == brushText(t))
                return;
        kinds.push_back(brushText(t));
    }
    // Returns right after the erase, since erasing invalidates the iterator. A kind that is not
    // listed is ignored.
    void removeTextureKindItem(const IString& t) override {
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            if (*it == brushText(t)) {
                kinds.erase(it);
                return;
            }
    }
    int32_t selectedTextureKind() const override { return textureIndex; }

    struct Range {
        float lo, hi, step;
    };
    // The view counts as shown from the start, so a reload fills the controls unless a test clears
    // `shown` first.
    bool captureOn = false, shown = true, iconLoads = true, editButton = false;
    bool wetnessEnabled = false, rotateBox = false, colorlessBox = false, colorSection = false;
    std::string name, icon, wetnessLabel, textureKind;
    int previews = 0, shapePreviews = 0, customLayouts = 0;
    // The -1 values mean "never told": a test can tell a view that was given no parameter count
    // from one that was given zero.
    int32_t parameterCount = -1, edge = -1, textureIndex = 0;
    std::map<int32_t, Range> ranges;
    std::map<int32_t, float> sliders;
    std::map<int32_t, std::string> labels;
    std::map<std::string, float> shownValues;
    std::map<std::string, Range> rangesByName;
    std::vector<std::string> edges, kinds;
};

constexpr int32_t kCustomId = 201;
constexpr int32_t kPencilId = 1;

// A do-it-yourself brush with room on both sides of every value.
TpBrushParameters customBrush() {
    // The radius runs 5 to 20 and the opacity 0.3 to 0.8, so either end can move without at once
    // meeting its partner or a limit. With blend style 0 and no marker blend, a wetness edit
    // changes neither wetness nor strength; tests that need it to set their own blend.
    TpBrushParameters p = doItYourselfBrushParameters(kCustomId);
    p.minRadius = 5.0f;
    p.maxRadius = 20.0f;
    p.minOpacity = 0.3f;
    p.maxOpacity = 0.8f;
    p.stampBlendStyle = 0;
    p.useMarkerBlend = false;
    p.cmdId = kCustomId;
    return p;
}

// Puts the same record into the live and the factory map, then brings the editor up in order: the
// port must hold the brush before it is loaded, and it must be loaded before the controls can show
// it. This setup may itself leave entries in the logs, so tests that count calls take a starting
// count or clear the log.
struct EditorFixture {
    explicit EditorFixture(int32_t id, const TpBrushParameters& record) : editor(&port) {
        port.current = id;
        port.records[id] = record;
        port.factory[id] = record;
        editor.initControls();
        editor.loadFromCurrentBrush();
        editor.reloadControls(true);
    }
    // Declared before the editor because the editor is built with its address; members are
    // destroyed in reverse, so the port also outlives the editor.
    FakeBrushEditorPort port;
    RecordingBrushEditor editor;
};

using Setter = void (TpBrushEditorController::*)(float);
using Field = float (*)(const TpBrushParameters&);

// One row ties a setter to the record field it must change and to its limits. `name` must equal
// the key that the recording view uses for that control.
struct ClampCase {
    const char* name;
    Setter setter;
    Field field;
    float lo, hi;
};

// A macro because the field has to be spliced into the lambda as a member name. The lambda
// captures nothing, so it converts to the plain function pointer `Field`.
#define KT_CLAMP_CASE(n, s, f, lo, hi)                                                             \
    ClampCase {                                                                                    \
        n, &TpBrushEditorController::s, [](const TpBrushParameters& p) { return p.f; }, lo, hi     \
    }

// Some setters and fields have different names: setSpacing writes spacingBias, and the hue,
// saturation and lightness jitters write colorJitterH, S and L. Wetness is absent because its
// target field depends on the blend.
const ClampCase kClampCases[] = {
    KT_CLAMP_CASE("maxRadius", setMaxRadius, maxRadius, 0.1f, 255.0f),
    KT_CLAMP_CASE("minRadius", setMinRadius, minRadius, 0.1f, 255.0f),
    KT_CLAMP_CASE("maxOpacity", setMaxOpacity, maxOpacity, 0.01f, 1.0f),
    KT_CLAMP_CASE("minOpacity", setMinOpacity, minOpacity, 0.01f, 1.0f),
    KT_CLAMP_CASE("squish", setSquish, squish, 0.01f, 1.0f),
    KT_CLAMP_CASE("angle", setAngle, angle, 0.0f, 360.0f),
    KT_CLAMP_CASE("spacing", setSpacing, spacingBias, 0.1f, 10.0f),
    KT_CLAMP_CASE("spacingNoise", setSpacingNoise, spacingNoise, 0.0f, 20.0f),
    KT_CLAMP_CASE("opacityJitter", setOpacityJitter, opacityJitter, 0.0f, 20.0f),
    KT_CLAMP_CASE("radiusJitter", setRadiusJitter, radiusJitter, 0.0f, 20.0f),
    KT_CLAMP_CASE("hueJitter", setHueJitter, colorJitterH, 0.0f, 180.0f),
    KT_CLAMP_CASE("saturationJitter", setSaturationJitter, colorJitterS, 0.0f, 100.0f),
    KT_CLAMP_CASE("lightnessJitter", setLightnessJitter, colorJitterL, 0.0f, 100.0f),
    KT_CLAMP_CASE("rotationJitter", setRotationJitter, rotationJitter, 0.0f, 180.0f),
};

#undef KT_CLAMP_CASE

} // namespace

// Follows one value through the whole edit: clamped in the edited parameters, written to the
// library record, the brush selected again and the control updated.
TEST(TpBrushEditorController, EverySetterClampsStoresAppliesAndShows) {
    for (const ClampCase& c : kClampCases) {
        SCOPED_TRACE(c.name);
        const float mid = (c.lo + c.hi) / 2.0f;
        // Pairs of input and expected result. For maxRadius, -0.9 gives 0.1, 355 gives 255, and
        // 127.55 and both limits stay as they are. NaN must end at the lower limit; it compares
        // false with everything, so a clamp has to handle it deliberately or by the way its
        // comparison is written.
        const float tries[][2] = {{c.lo - 1.0f, c.lo}, {c.hi + 100.0f, c.hi},
                                  {mid, mid},          {c.lo, c.lo},
                                  {c.hi, c.hi},        {std::nanf(""), c.lo}};
        for (const auto& t : tries) {
            SCOPED_TRACE(t[0]);
            // A new fixture for each try, because radius and opacity setters may also move the
            // other end of their pair.
            EditorFixture f(kCustomId, customBrush());
            (f.editor.*c.setter)(t[0]);
            EXPECT_EQ(c.field(f.editor.editedParameters()), t[1]);
            // Written into the library's live record and chosen again.
            EXPECT_EQ(c.field(f.port.records[kCustomId]), t[1]);
            // Stops here when nothing was selected, since back() on an empty vector is undefined.
            ASSERT_FALSE(f.port.selected.empty());
            EXPECT_EQ(f.port.selected.back(), kCustomId);
            EXPECT_EQ(f.editor.shownValues[c.name], t[1]);
        }
    }
}

// The limits announced to the controls must be the ones the setters enforce; otherwise a slider
// could offer a value that the setter then changes.
TEST(TpBrushEditorController, InitialRangesMatchTheClamps) {
    EditorFixture f(kCustomId, customBrush());
    for (const ClampCase& c : kClampCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.editor.rangesByName[c.name].lo, c.lo);
        EXPECT_EQ(f.editor.rangesByName[c.name].hi, c.hi);
    }
    EXPECT_EQ(f.editor.rangesByName["wetness"].hi, 1.0f);
    // The order matters: an edge is chosen by its position in this list, so "Soft" is index 0,
    // "Solid" 1 and "Hard" 2.
    EXPECT_EQ(f.editor.edges, (std::vector<std::string>{"Soft", "Solid", "Hard"}));
}

// Keeps the rule that a minimum never exceeds its maximum: the end being edited wins and the other
// follows. From 5 to 20, a maximum of 3 pulls the minimum down to 3, and a minimum of 40 pushes
// the maximum up to 40. Clamping comes first, so a maximum of 0.05 becomes 0.1 and the minimum
// follows to 0.1, not 0.05.
TEST(TpBrushEditorController, LinkedMinimumAndMaximumFollowEachOther) {
    struct Case {
        const char* name;
        Setter setter;
        float value;
        // All four ends are listed for each case, so a radius edit that disturbed the opacity
        // pair, or the reverse, would fail too.
        float minR, maxR, minO, maxO;
    } cases[] = {
        {"max radius below min pulls min", &TpBrushEditorController::setMaxRadius, 3, 3, 3, 0.3f,
         0.8f},
        {"min radius above max pushes max", &TpBrushEditorController::setMinRadius, 40, 40, 40,
         0.3f, 0.8f},
        {"max opacity below min pulls min", &TpBrushEditorController::setMaxOpacity, 0.2f, 5, 20,
         0.2f, 0.2f},
        {"min opacity above max pushes max", &TpBrushEditorController::setMinOpacity, 0.9f, 5, 20,
         0.9f, 0.9f},
        {"max radius clamped, then min follows", &TpBrushEditorController::setMaxRadius, 0.05f,
         0.1f, 0.1f, 0.3f, 0.8f},
        {"in range leaves the other end", &TpBrushEditorController::setMaxRadius, 10, 5, 10, 0.3f,
         0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f(kCustomId, customBrush());
        (f.editor.*c.setter)(c.value);
        const TpBrushParameters& p = f.port.records[kCustomId];
        EXPECT_EQ(p.minRadius, c.minR);
        EXPECT_EQ(p.maxRadius, c.maxR);
        EXPECT_EQ(p.minOpacity, c.minO);
        EXPECT_EQ(p.maxOpacity, c.maxO);
        EXPECT_GE(f.port.penRefreshes, 1);
    }
}

// One control serves two fields. Marker blend sends the value to wetness, blend styles 2, 3 and 4
// send it to strength, and marker blend with style 3 sends it to both. With styles 0, 1 and 5 and
// no marker blend neither field changes.
TEST(TpBrushEditorController, WetnessGoesToTheFieldsTheBlendUses) {
    struct Case {
        bool marker;
        int32_t style;
        bool wetnessChanges, strengthChanges;
    } cases[] = {
        {false, 0, false, false}, {true, 0, true, false},   {false, 2, false, true},
        {false, 3, false, true},  {false, 4, false, true},  {true, 3, true, true},
        {false, 1, false, false}, {false, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker " << c.marker << " style " << c.style);
        TpBrushParameters p = customBrush();
        p.useMarkerBlend = c.marker;
        p.stampBlendStyle = c.style;
        p.wetness = 0.5f;
        p.strength = 0.5f;
        EditorFixture f(kCustomId, p);
        // Counted after the fixture's own setup, so that the difference below belongs to
        // setWetness alone.
        const size_t appliedBefore = f.port.selected.size();
        // Above the upper limit on purpose: a field that takes the value ends at 1.0, clearly
        // apart from the 0.5 both start with.
        f.editor.setWetness(3.0f);
        EXPECT_EQ(f.port.records[kCustomId].wetness, c.wetnessChanges ? 1.0f : 0.5f);
        EXPECT_EQ(f.port.records[kCustomId].strength, c.strengthChanges ? 1.0f : 0.5f);
        // Applied even when no field took the value.
        EXPECT_EQ(f.port.selected.size(), appliedBefore + 1);
    }
}

// Edge indices 0, 1 and 2 stand for profiles 0, 2 and 4. Anything else falls back to the middle
// entry in both directions: indices 7 and -1 give profile 2, and profiles 1 and 8 give index 1.
TEST(TpBrushEditorController, EdgesMapToProfilesBothWays) {
    const int32_t toProfile[][2] = {{0, 0}, {1, 2}, {2, 4}, {7, 2}, {-1, 2}};
    for (const auto& c : toProfile) {
        SCOPED_TRACE(c[0]);
        EditorFixture f(kCustomId, customBrush());
        f.editor.setEdgeIndex(c[0]);
        EXPECT_EQ(f.port.records[kCustomId].profile, c[1]);
    }
    const int32_t toIndex[][2] = {{0, 0}, {2, 1}, {4, 2}, {1, 1}, {8, 1}};
    for (const auto& c : toIndex) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(TpBrushEditorController::edgeIndexForProfile(c[0]), c[1]);
    }
}

// Fixes the index order that callers of parameterValue rely on for custom brushes: maximum and
// minimum radius, maximum and minimum opacity, squish, angle. The indices after those, and -1,
// give the value 1.
TEST(TpBrushEditorController, CustomBrushValuesAndRangesByIndex) {
    TpBrushParameters p = customBrush();
    p.squish = 0.4f;
    p.angle = 30.0f;
    EditorFixture f(kCustomId, p);
    const float values[] = {20, 5, 0.8f, 0.3f, 0.4f, 30, 1, 1};
    const float ranges[] = {255, 255, 1, 1, 100, 100, 100, 100};
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.editor.parameterValue(i), values[i]);
        EXPECT_EQ(f.editor.parameterRange(i), ranges[i]);
    }
    EXPECT_EQ(f.editor.parameterValue(-1), 1.0f);
}

// For other brushes an index picks a slot of the record, here size then opacity, and the range is
// the slot's maximum minus its minimum. An index without a slot gives 0 for value and range,
// unlike the 1 that a custom brush answers.
TEST(TpBrushEditorController, MetaBrushValuesAndRangesComeFromItsSlots) {
    TpBrushParameters pen = defaultBrushParameters(1);
    EditorFixture f(kPencilId, pen);
    const TpBrushMetaParameter& size = pen.metaParameters[IString(u"size")];
    const TpBrushMetaParameter& opacity = pen.metaParameters[IString(u"opacity")];
    EXPECT_EQ(f.editor.parameterValue(0), size.value);
    EXPECT_EQ(f.editor.parameterRange(0), size.maxValue - size.minValue);
    EXPECT_EQ(f.editor.parameterValue(1), opacity.value);
    EXPECT_EQ(f.editor.parameterValue(2), 0.0f); // the pen has two sliders
    EXPECT_EQ(f.editor.parameterRange(2), 0.0f);
    EXPECT_EQ(f.editor.parameterValue(3), 0.0f);
    EXPECT_EQ(f.editor.parameterCount, 2);
}

TEST(TpBrushEditorController, SliderCountsPerMediaType) {
    struct Case {
        int32_t mediaType;
        int32_t count;
        const char* firstLabel;
    } cases[] = {
        {0, 1, "Hardness/Size:"}, {10, 1, "Tolerance:"}, {13, 3, "Size:"}, {4, 2, "Size:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType);
        // Every case uses the same id, so the slider count and labels can only come from the
        // record.
        EditorFixture f(7, defaultBrushParameters(c.mediaType));
        EXPECT_EQ(f.editor.parameterCount, c.count);
        // rfind with position 0 matches only at the very start of the text. Only the beginning is
        // compared because the label goes on with the current value.
        EXPECT_EQ(f.editor.labels[0].rfind(c.firstLabel, 0), 0u) << f.editor.labels[0];
        // Brushes of this sort use the slider page, so the custom page must not be laid out.
        EXPECT_EQ(f.editor.customLayouts, 0);
    }
}

// A slider edit changes the slot and then derives the stamp values from it. The expected record is
// made by running applyMetaParameters on the untouched factory parameters. All three edits go
// through one editor, so derived values that built up on the previous edit instead of starting
// from the factory record would show as a mismatch.
TEST(TpBrushEditorController, MetaEditClampsAndRecomputesTheStampFromTheFactoryRecord) {
    TpBrushParameters pen = defaultBrushParameters(1);
    EditorFixture f(kPencilId, pen);
    const TpBrushMetaParameter size = pen.metaParameters[IString(u"size")];
    const float tries[] = {size.maxValue + 50.0f, size.minValue - 50.0f,
                           (size.minValue + size.maxValue) / 2.0f};
    for (float v : tries) {
        SCOPED_TRACE(v);
        f.editor.setParameterValue(0, v, true);
        // The expected slot value is the input held between the slot's own limits, so the first
        // try ends at the maximum, the second at the minimum and the midpoint passes through.
        const float expected = v > size.maxValue   ? size.maxValue
                               : v < size.minValue ? size.minValue
                                                   : v;
        TpBrushParameters want = pen;
        want.metaParameters[IString(u"size")].value = expected;
        applyMetaParameters(want);
        TpBrushParameters got = f.port.records[kPencilId];
        EXPECT_EQ(got.metaParameters[IString(u"size")].value, expected);
        EXPECT_EQ(got.maxRadius, want.maxRadius);
        EXPECT_EQ(got.minRadius, want.minRadius);
        EXPECT_EQ(got.maxOpacity, want.maxOpacity);
        EXPECT_EQ(got.spacingBias, want.spacingBias);
        EXPECT_EQ(f.editor.sliders[0], expected);
        EXPECT_EQ(f.editor.labels[0].rfind("Size: ", 0), 0u) << f.editor.labels[0];
    }
    // A slot the brush lacks changes nothing.
    const size_t applied = f.port.selected.size();
    // The pen has slots 0 and 1 only. Index 2 must not even select the brush again, whereas
    // setWetness applies the brush although no field took the value.
    f.editor.setParameterValue(2, 5.0f, true);
    EXPECT_EQ(f.port.selected.size(), applied);
}

// The ratio is minimum over maximum: 10 and 40 give 0.25, 0.3 and 0.6 give 0.5. A minimum at its
// lower limit (0.1 for radius, 0.01 for opacity) under a larger maximum gives 0, meaning not
// linked. When both ends are equal the ratio is 1, even at the limit.
TEST(TpBrushEditorController, LinkRatiosOfCustomBrushes) {
    struct Case {
        float minR, maxR, minO, maxO;
        float radiusRatio, opacityRatio;
    } cases[] = {
        {0.1f, 50, 0.3f, 0.6f, 0, 0.5f},
        {0.1f, 0.1f, 0.01f, 0.01f, 1, 1},
        {10, 40, 0.01f, 0.5f, 0.25f, 0},
        {40, 40, 0.2f, 0.8f, 1, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minR << " " << c.maxR);
        TpBrushParameters p = customBrush();
        p.minRadius = c.minR;
        p.maxRadius = c.maxR;
        p.minOpacity = c.minO;
        p.maxOpacity = c.maxO;
        EditorFixture f(kCustomId, p);
        // The ratios are read after this call, which starts a size edit and takes them from the
        // record as it stands.
        f.editor.beginSizeEdit();
        EXPECT_FLOAT_EQ(f.editor.radiusLinkRatio(), c.radiusRatio);
        EXPECT_FLOAT_EQ(f.editor.opacityLinkRatio(), c.opacityRatio);
    }
    // Other brushes are never linked.
    EditorFixture pen(kPencilId, defaultBrushParameters(1));
    pen.editor.beginSizeEdit();
    EXPECT_EQ(pen.editor.radiusLinkRatio(), 0.0f);
}

TEST(TpBrushEditorController, ResizeDragKeepsTheMinimumInProportion) {
    TpBrushParameters p = customBrush(); // 5 .. 20 radius, 0.3 .. 0.8 opacity
    EditorFixture f(kCustomId, p);
    f.editor.beginSizeEdit();
    // Index 0 is the maximum radius; index 2, used below, is the maximum opacity.
    f.editor.setParameterValue(0, 40.0f, false);
    EXPECT_EQ(f.port.records[kCustomId].maxRadius, 40.0f);
    EXPECT_FLOAT_EQ(f.port.records[kCustomId].minRadius, 10.0f);
    f.editor.setParameterValue(2, 0.4f, false);
    EXPECT_FLOAT_EQ(f.port.records[kCustomId].minOpacity, 0.15f);
    // Cleared: the minimum stays where it is.
    f.editor.endSizeEdit();
    f.editor.setParameterValue(0, 60.0f, false);
    EXPECT_FLOAT_EQ(f.port.records[kCustomId].minRadius, 10.0f);

    // A minimum at the lower limit under a larger maximum is left alone.
    p.minRadius = 0.1f;
    p.maxRadius = 50.0f;
    EditorFixture g(kCustomId, p);
    g.editor.beginSizeEdit();
    // Plain proportion would give 0.1 / 50 * 100 = 0.2. The minimum must stay at exactly 0.1,
    // because a minimum at the limit has link ratio 0.
    g.editor.setParameterValue(0, 100.0f, false);
    EXPECT_EQ(g.port.records[kCustomId].minRadius, 0.1f);
}

// Live, factory and edited values all differ (30, 20 and 100), so the radius found afterwards
// tells which record was restored. The port is filled by hand because EditorFixture would store
// one record in both maps.
TEST(TpBrushEditorController, CancelRestoresTheLoadedRecordAndResetTheFactoryOne) {
    TpBrushParameters factory = customBrush();
    TpBrushParameters live = factory;
    live.maxRadius = 30.0f;
    FakeBrushEditorPort port;
    port.current = kCustomId;
    port.records[kCustomId] = live;
    port.factory[kCustomId] = factory;
    RecordingBrushEditor editor(&port);
    editor.loadFromCurrentBrush();
    editor.reloadControls(true);

    editor.setMaxRadius(100.0f);
    // Going back must reach the library record as well as the control, since the edit had already
    // been written to both.
    editor.revertChanges();
    EXPECT_EQ(port.records[kCustomId].maxRadius, 30.0f);
    EXPECT_EQ(editor.shownValues["maxRadius"], 30.0f);

    editor.setMaxRadius(100.0f);
    // Saving moves the point that a revert returns to: the later 120 goes back to 100, not to the
    // 30 first loaded.
    editor.saveChanges();
    editor.setMaxRadius(120.0f);
    editor.revertChanges();
    EXPECT_EQ(port.records[kCustomId].maxRadius, 100.0f);

    // Emptied so that the entry checked below can only come from the reset.
    port.paneShows.clear();
    editor.resetToDefaults();
    EXPECT_EQ(port.records[kCustomId].maxRadius, 20.0f);
    EXPECT_EQ(editor.shownValues["maxRadius"], 20.0f);
    EXPECT_EQ(port.paneShows.back(), true);
}

// Wetness is 0.25 and strength 0.75, so the shown number reveals which field was read. Blend
// styles 2, 3 and 4 show strength, each under its own label; the others show wetness. The control
// is disabled with style 0 unless marker blend is on. Styles 2 to 4 and smear also drop the full
// list of texture kinds.
TEST(TpBrushEditorController, ReloadShowsTheCustomPage) {
    struct Case {
        int32_t style;
        bool marker, smear;
        const char* label;
        float shown;
        bool wetnessEnabled, shapeAndColors;
    } cases[] = {
        {0, false, false, "Wetness:", 0.25f, false, true},
        {1, false, false, "Wetness:", 0.25f, true, true},
        {0, true, false, "Wetness:", 0.25f, true, true},
        {2, false, false, "Strength:", 0.75f, true, false},
        {3, false, false, "Paint Load:", 0.75f, true, false},
        {4, false, false, "Colorless blender:", 0.75f, true, false},
        {0, false, true, "Wetness:", 0.25f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TpBrushParameters p = customBrush();
        p.stampBlendStyle = c.style;
        p.useMarkerBlend = c.marker;
        p.smear = c.smear;
        p.wetness = 0.25f;
        p.strength = 0.75f;
        p.profile = 4;
        p.rotateToStroke = true;
        p.customBrushType = IString(u"texture");
        EditorFixture f(kCustomId, p);
        EXPECT_EQ(f.editor.wetnessLabel, c.label);
        EXPECT_EQ(f.editor.shownValues["wetness"], c.shown);
        EXPECT_EQ(f.editor.wetnessEnabled, c.wetnessEnabled);
        // Both texture kinds must be listed for this to be true; a list with one of them missing
        // counts as not listed.
        const bool listed = f.editor.kinds.size() == 2;
        EXPECT_EQ(listed, c.shapeAndColors);
        // Profile 4 from the record appears as edge index 2.
        EXPECT_EQ(f.editor.edge, 2);
        EXPECT_TRUE(f.editor.rotateBox);
        EXPECT_EQ(f.editor.textureKind, "texture");
        EXPECT_EQ(f.editor.shownValues["maxRadius"], 20.0f);
        // Exactly one layout, and one preview below, for the single reload made by the fixture.
        EXPECT_EQ(f.editor.customLayouts, 1);
        EXPECT_EQ(f.editor.name, "Brush 201");
        EXPECT_TRUE(f.editor.editButton);
        EXPECT_EQ(f.editor.shapePreviews, 1);
    }
}

// With the view hidden, a reload must leave the controls alone: the count is still -1, and no
// preview or name was set. Only the controller's own slots are filled.
TEST(TpBrushEditorController, HiddenEditorOnlyRefreshesItsSlots) {
    FakeBrushEditorPort port;
    port.records[kPencilId] = defaultBrushParameters(1);
    port.current = kPencilId;
    RecordingBrushEditor editor(&port);
    editor.shown = false;
    editor.loadFromCurrentBrush();
    editor.reloadControls(false);
    EXPECT_EQ(editor.parameterCount, -1);
    EXPECT_EQ(editor.previews, 0);
    EXPECT_TRUE(editor.name.empty());
    // The slots are known: the resize tool can drive the size unseen.
    EXPECT_NE(editor.parameterValue(0), 0.0f);
}

// With useTextureIcon set, the texture's icon is shown, and a shape texture has its icons made
// first or alongside. Otherwise the brush's own icon is tried, and the default one appears when
// there is none or it does not load. In the last row a texture is named but not used, so
// "mine.png" wins.
TEST(TpBrushEditorController, IconByPersonalisationAndTexture) {
    struct Case {
        const char* name;
        const char* icon;
        const char* texture;
        const char* type;
        bool useTexture, loads;
        const char* shown;
        bool shapeIconsMade;
    } cases[] = {
        {"no icon", "", "", "", false, true, "default.png", false},
        {"own icon", "mine.png", "", "", false, true, "/icons/mine.png", false},
        {"own icon fails", "mine.png", "", "", false, false, "default.png", false},
        {"texture icon", "", "t.tif", "texture", true, true, "/tex/t.tif", false},
        {"shape icon", "", "t.tif", "Shape", true, true, "/tex/t.tif", true},
        {"texture not used", "mine.png", "t.tif", "texture", false, true, "/icons/mine.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters p = customBrush();
        p.personalizedIcon = IString(c.icon, ktString::UTF8);
        p.customBrushName = IString(c.texture, ktString::UTF8);
        p.customBrushType = IString(c.type, ktString::UTF8);
        p.useTextureIcon = c.useTexture;
        FakeBrushEditorPort port;
        port.current = kCustomId;
        port.records[kCustomId] = p;
        RecordingBrushEditor editor(&port);
        // Has to be set before the reload that loads the icon; EditorFixture reloads in its
        // constructor, which would be too early.
        editor.iconLoads = c.loads;
        editor.loadFromCurrentBrush();
        editor.reloadControls(true);
        EXPECT_EQ(editor.icon, c.shown);
        EXPECT_EQ(port.shapeIcons.size(), c.shapeIconsMade ? 1u : 0u);
    }
}

// Loading alone must suspend the tool, exactly once; the controls are never reloaded here.
TEST(TpBrushEditorController, FloodFillSuspendsTheToolWhenLoaded) {
    FakeBrushEditorPort port;
    port.current = 40;
    port.floodFillId = 40;
    port.records[40] = defaultBrushParameters(10);
    RecordingBrushEditor editor(&port);
    editor.loadFromCurrentBrush();
    EXPECT_EQ(port.suspends, 1);
}

// Switching on sets blend style 4 and clears marker blend; switching off has to bring back style 1
// and marker blend. The stamp renderer is refreshed only on the way back, so its count stays 0
// after the first call and is 1 after the second.
TEST(TpBrushEditorController, ColorlessBlenderSwitchesTheNibsBlend) {
    TpBrushParameters nib = markerNibBrushParameters(15);
    nib.stampBlendStyle = 1;
    EditorFixture f(60, nib);
    EXPECT_FALSE(f.port.colorlessState);
    f.editor.setColorlessBlender(true);
    EXPECT_EQ(f.port.records[60].stampBlendStyle, 4);
    EXPECT_FALSE(f.port.records[60].useMarkerBlend);
    EXPECT_TRUE(f.editor.colorlessBox);
    EXPECT_TRUE(f.port.colorlessState);
    EXPECT_EQ(f.port.stampRefreshes, 0);
    f.editor.setColorlessBlender(false);
    EXPECT_EQ(f.port.records[60].stampBlendStyle, 1);
    EXPECT_TRUE(f.port.records[60].useMarkerBlend);
    EXPECT_FALSE(f.port.colorlessState);
    EXPECT_EQ(f.port.stampRefreshes, 1);
}

// Reasons 0 to 3 have their own text. Any other number, tried here with 4 and -1, gets the general
// sentence, so an unknown reason still produces a warning.
TEST(TpBrushEditorController, CaptureMessagesByReason) {
    const char* expected[] = {
        "Please quit the capture mode before you switch to the other brush.",
        "Please quit the capture mode before you close the dialog.",
        "Please quit the capture mode before you reset the current brush.",
        "Please quit the capture mode before you export the current brush.",
        "Please quit the capture mode.",
        "Please quit the capture mode.",
    };
    const int32_t reasons[] = {0, 1, 2, 3, 4, -1};
    FakeBrushEditorPort port;
    RecordingBrushEditor editor(&port);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(reasons[i]);
        editor.showCaptureModeMessage(reasons[i]);
        EXPECT_EQ(port.warnings.back(), expected[i]);
    }
}

namespace {
// Numbers the made-up ids so that the texture name is predictable. It must be reset before each
// case, because the expected name contains 1.
int gUuidCalls = 0;
bool fixedUuid(IString& text) {
    text.format(u"0000000%d-00000000-00000000-0000000a", ++gUuidCalls);
    return true;
}
// Reports that no id could be made, which drives newCustomTextureName to its fixed fallback name.
bool noUuid(IString&) {
    return false;
}
} // namespace

// Finishing a capture stores a new texture name and the chosen kind in the record, unchecks the
// box and turns capture off. The palette is updated only when the brush shows its texture as icon,
// since otherwise its picture does not change.
TEST(TpBrushEditorController, FinishedCaptureNamesANewTextureOfTheChosenKind) {
    struct Case {
        int32_t kindIndex;
        const char* type;
        bool useTextureIcon;
    } cases[] = {{0, "shape", true}, {1, "texture", true}, {1, "texture", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        gUuidCalls = 0;
        // This replaces the id source for the code outside the fixture too, so it has to be put
        // back before the test ends; passing nullptr further down does that.
        setTextureUuidSource(&fixedUuid);
        TpBrushParameters p = customBrush();
        p.useTextureIcon = c.useTextureIcon;
        EditorFixture f(kCustomId, p);
        f.editor.textureIndex = c.kindIndex;
        f.editor.setCaptureChecked(true);
        // The capture mode is the kind's index plus one, because mode 0 means that capture is off:
        // index 1 gives the sequence 2, 0 in the log.
        f.editor.setCaptureMode(c.kindIndex + 1);
        // Cleared after capture has started, so only updates made by finishCapture are counted.
        f.port.paletteUpdates.clear();
        f.editor.finishCapture();
        EXPECT_EQ(brushText(f.port.records[kCustomId].customBrushName),
                  "00000001-00000000-00000000-0000000a.tif");
        EXPECT_EQ(brushText(f.port.records[kCustomId].customBrushType), c.type);
        EXPECT_FALSE(f.editor.captureOn);
        EXPECT_EQ(f.port.captureModes, (std::vector<int32_t>{c.kindIndex + 1, 0}));
        EXPECT_EQ(f.port.suspends, 1); // only when capture starts
        EXPECT_EQ(f.port.paletteUpdates.size(), c.useTextureIcon ? 1u : 0u);
    }
    setTextureUuidSource(&noUuid);
    EXPECT_EQ(brushText(newCustomTextureName()), "DIY.tif");
    setTextureUuidSource(nullptr);
    const IString fresh = newCustomTextureName();
    // Four groups of eight digits with three dashes make 35 characters, and ".tif" brings the name
    // to 39.
    EXPECT_EQ(fresh.length(), 39u);
    // Two names in a row must differ, or a second capture would take the name of the first.
    EXPECT_NE(brushText(fresh), brushText(newCustomTextureName()));
}

// The record is changed behind the editor's back, so 77 can reach the edited parameters and the
// control only if cancelling reads the brush again from the port.
TEST(TpBrushEditorController, CancelledCaptureReloadsTheBrush) {
    EditorFixture f(kCustomId, customBrush());
    f.editor.setCaptureChecked(true);
    f.editor.setCaptureMode(1);
    // The brush changed under the editor while it captured.
    f.port.records[kCustomId].maxRadius = 77.0f;
    f.editor.cancelCapture();
    EXPECT_FALSE(f.editor.captureOn);
    EXPECT_EQ(f.port.captureModes.back(), 0);
    EXPECT_EQ(f.editor.editedParameters().maxRadius, 77.0f);
    EXPECT_EQ(f.editor.shownValues["maxRadius"], 77.0f);
}

TEST(TpBrushEditorController, ExportWithoutTextureHoldsOnlyTheXml) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "brush_editor_export";
    // Removes what an aborted earlier run may have left, because a stray file in "out" would
    // appear in the list compared below.
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    TpBrushParameters p = customBrush();
    // An empty texture name is what makes the archive hold the XML alone.
    p.customBrushName = IString();
    EditorFixture f(kCustomId, p);
    // An empty path is refused with false instead of being written somewhere.
    EXPECT_FALSE(f.editor.exportBrushFile(IString()));
    // The XML inside takes its name from the archive, not from the brush: "Soft Round.zip" holds
    // "Soft Round.xml" although the port calls the brush "Brush 201".
    const std::string archive = (dir / "Soft Round.zip").string();
    ASSERT_TRUE(f.editor.exportBrushFile(IString(archive.c_str(), ktString::UTF8)));
    std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(IString(archive.c_str(), ktString::UTF8)));
    // The pointer is tested first, so a failed open ends the test instead of being dereferenced.
    ASSERT_TRUE(zip && zip->extractAll(IString((dir / "out").c_str(), ktString::UTF8)));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        names.push_back(entry.path().filename().string());
    // Comparing the whole list also catches an extra entry, not just a missing XML.
    EXPECT_EQ(names, std::vector<std::string>{"Soft Round.xml"});
    fs::remove_all(dir);
}
