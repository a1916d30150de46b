/*
 * Checks the action catalogue from two sides: how an action's fields travel through a parameter
 * dictionary, and what the shared registry creates for each name. Small test actions write their
 * fields in getParameters and read them in setParameters, while makeCatalogueAction builds an
 * action from a dictionary and an event list. The later tests use the process-wide
 * ktActionRegistry, so each calls registerActionCatalogue first and can run alone; in a single
 * process that call is repeated. They compare the registered names with a fixed list, with the
 * recordings document and with a table of default values.
 */
#include "Application/Actions/TpActionCatalogue.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpEventFactory.h"
#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSelectEvent.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

using namespace actionstest;
namespace P = TpActionParameters;

namespace {

/// A catalogue class with one parameter of every kind.
class AllKindsAction : public ktAction {
public:
    AllKindsAction() = default;
    bool perform() override { return true; }
    const char* getName() const override { return "TestAllKinds"; }

    // The caller receives one reference and has to give it back with unref, as the tests below do.
    // Image and list fields are read back from this same dictionary, so the keys here must match
    // setParameters letter for letter.
    ktDictionary* getParameters() override {
        // The base's dictionary is the starting point, so base keys and own keys end up in one
        // flat dictionary. OneKeyAction shows that this also works when the base contributes no
        // keys.
        ktDictionary* parameters = P::startDictionary(ktAction::getParameters());
        P::writeBool(*parameters, u"flag", flag);
        P::writeInt(*parameters, u"count", count);
        P::writeUnsigned(*parameters, u"id", id);
        P::writeFloat(*parameters, u"scale", scale);
        P::writeString(*parameters, u"label", label);
        P::writeFloatList(*parameters, u"color", color);
        // A null picture adds no key, whereas an empty color list still does. A default-made
        // action therefore writes six keys, and one with a picture writes seven.
        P::writeImage(*parameters, u"picture", picture.get());
        return parameters;
    }
    void setParameters(ktDictionary* parameters) override {
        ktAction::setParameters(parameters);
        P::readBool(*parameters, u"flag", flag);
        P::readInt(*parameters, u"count", count);
        P::readUnsigned(*parameters, u"id", id);
        P::readFloat(*parameters, u"scale", scale);
        // This reader differs from the numeric ones: a missing key empties the label instead of
        // leaving it alone. The u"default" text therefore survives only when no dictionary is read
        // at all.
        P::readString(*parameters, u"label", label);
        P::readFloatList(*parameters, u"color", color);
        P::readImage(*parameters, u"picture", picture);
    }

    // The defaults here and below mostly differ from zero, so a test can tell a field that kept
    // its initial value from one that was cleared. The id starts at the largest 32-bit unsigned
    // value, which a signed path would turn into -1.
    bool flag = true;
    int32_t count = -1;
    uint32_t id = 0xFFFFFFFFu;
    float scale = 0.5f;
    ktString::IString label = u"default";
    ktDynArrayOf<float> color;
    ilImageRef picture;
};

/// A catalogue class derived from another one.
class DerivedAction : public AllKindsAction {
public:
    const char* getName() const override { return "TestDerived"; }
    ktDictionary* getParameters() override {
        // Calls the direct base, not ktAction, so the keys of AllKindsAction are kept. A subclass
        // that skipped a level here would silently lose them, and its setParameters must call the
        // same level.
        ktDictionary* parameters = P::startDictionary(AllKindsAction::getParameters());
        P::writeInt(*parameters, u"extra", extra);
        return parameters;
    }
    void setParameters(ktDictionary* parameters) override {
        AllKindsAction::setParameters(parameters);
        P::readInt(*parameters, u"extra", extra);
    }
    int32_t extra = 3;
};

/// A catalogue class with one own parameter and a base without any.
class OneKeyAction : public ktAction {
public:
    bool perform() override { return true; }
    const char* getName() const override { return "TestOneKey"; }
    ktDictionary* getParameters() override {
        ktDictionary* parameters = P::startDictionary(ktAction::getParameters());
        P::writeInt(*parameters, u"only", 1);
        return parameters;
    }
};

// Gives LoggingStroke a constructor without arguments, because makeCatalogueAction is told only
// the type, a dictionary and the events. It stands for the persistent kind of action in the
// hand-over test.
class CatalogueStroke : public LoggingStroke {
public:
    CatalogueStroke() : LoggingStroke("catalogue") {}
};

// Builds an AllKindsAction with no events and passes ownership to the caller. The factory returns
// a ktAction pointer, and the downcast holds because the template argument names the very same
// class. A null dictionary is allowed and leaves the defaults.
std::unique_ptr<AllKindsAction> fromFactory(ktDictionary* parameters) {
    ktDynArrayOf<ktActionEvent*> none;
    return std::unique_ptr<AllKindsAction>(
        static_cast<AllKindsAction*>(makeCatalogueAction<AllKindsAction>(parameters, none)));
}

/// Every name the registration table of the catalogue lists.
const std::set<std::string>& catalogueNames() {
    // Built on the first call and then shared by reference. Two tests use it in opposite
    // directions: nothing outside it may be registered, and apart from four names everything in it
    // must be creatable. A new catalogue action therefore needs an entry here, spelled exactly as
    // its getName returns it.
    static const std::set<std::string> names = {"ActualSize",
                                                "AddImage",
                                                "BrushResize",
                                                "CanvasFrame",
                                                "CanvasSize",
                                                "ChangeBrush",
                                                "ChangeColor",
                                                "Clear",
                                                "Copy",
                                                "Crop",
                                                "Cut",
                                                "DisplayEditors",
                                                "EditTextLayer",
                                                "FileNew",
                                                "FileNext",
                                                "FilePrev",
                                                "FlipCanvas",
                                                "FlipBrush",
                                                "GrowCanvas",
                                                "ImageColor",
                                                "ImageSize",
                                                "Lasso",
                                                "LastBrush",
                                                "LayerTransparency",
                                                "MergeLayerDown",
                                                "NewLayer",
                                                "Nub",
                                                "OpenFile",
                                                "PanZoom",
                                                "RenameLayer",
                                                "RotateCanvas",
                                                "SaveFile",
                                                "SaveFileAs",
                                                "Scroll",
                                                "Select",
                                                "TransformLayer",
                                                "ZoomToFit",
                                                "FloodFill",
                                                "TpWarpAction",
                                                "Redo",
                                                "Undo",
                                                "LayersEditorOperation",
                                                "ChangeLayer",
                                                "ReorderLayers",
                                                "Brush"};
    return names;
}

} // namespace

TEST(TpActionCatalogue, FactoryWithNothingGivesTheDefaults) {
    std::unique_ptr<AllKindsAction> action = fromFactory(nullptr);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->flag);
    EXPECT_EQ(action->count, -1);
    EXPECT_EQ(action->id, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(action->scale, 0.5f);
    EXPECT_EQ(utf8(action->label), "default");
    EXPECT_TRUE(action->color.empty());
    EXPECT_FALSE(action->picture);
    EXPECT_TRUE(action->events().empty());
}

TEST(TpActionCatalogue, ParametersRoundTripThroughTheirDictionary) {
    AllKindsAction original;
    original.flag = false;
    original.count = -123456;
    // Above 2147483647, the largest signed 32-bit value, so the id survives only if it is carried
    // as unsigned all the way.
    original.id = 4000000000u;
    original.scale = 2.25f;
    // The accented letter lies outside ASCII, so a label squeezed through plain ASCII would not
    // compare equal.
    original.label = u"Layer \u00e9";
    original.color = {1.0f, 0.5f, 0.0f};
    original.picture = ilImageRef(
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    ktDictionary* parameters = original.getParameters();
    // Exactly one reference, the caller's own, which the unref at the end gives back. An extra one
    // would leak the dictionary.
    EXPECT_EQ(parameters->refCount(), 1);
    EXPECT_EQ(parameters->count(), 7);

    std::unique_ptr<AllKindsAction> copy = fromFactory(parameters);
    EXPECT_FALSE(copy->flag);
    EXPECT_EQ(copy->count, -123456);
    EXPECT_EQ(copy->id, 4000000000u);
    EXPECT_FLOAT_EQ(copy->scale, 2.25f);
    EXPECT_EQ(copy->label, original.label);
    ASSERT_EQ(copy->color.size(), 3);
    EXPECT_FLOAT_EQ(copy->color[1], 0.5f);
    // Compares addresses, not pixels: the dictionary passes on the same image object, so original
    // and copy share it.
    EXPECT_EQ(copy->picture.get(), original.picture.get());
    parameters->unref();
}

TEST(TpActionCatalogue, MissingKeysKeepNumbersAndEmptyStrings) {
    AllKindsAction action;
    action.count = 42;
    action.label = u"kept?";
    action.color = {0.25f};
    auto* parameters = new ktDictionary;
    // Holds the dictionary across both setParameters calls and pairs with the unref at the end of
    // the test.
    parameters->ref();
    // The right key with the wrong kind of value. The text "9" is not converted, so scale stays at
    // 0.5 just as if the key were missing.
    parameters->set(u"scale", new ktStringValue(u"9"));
    action.setParameters(parameters);
    EXPECT_EQ(action.count, 42);
    EXPECT_FLOAT_EQ(action.scale, 0.5f) << "a text is not a number";
    // The old text "kept?" is gone because the label key is missing, while count and color,
    // missing as well, keep their 42 and their one element.
    EXPECT_TRUE(action.label.isEmpty());
    ASSERT_EQ(action.color.size(), 1);

    // A string key holding a number reads its text form.
    parameters->set(u"label", new ktNumberValue(int32_t{17}));
    action.setParameters(parameters);
    EXPECT_EQ(utf8(action.label), "17");
    parameters->unref();
}

TEST(TpActionCatalogue, DerivedClassesReadAndWriteTheirBasesKeysFirst) {
    DerivedAction action;
    action.count = 8;
    action.extra = 9;
    ktDictionary* parameters = action.getParameters();
    // The empty color list is among the six, which leaves flag, count, id, scale, label and color,
    // and extra makes seven.
    EXPECT_EQ(parameters->count(), 7) << "six of the base (no picture) and its own";
    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> copy(makeCatalogueAction<DerivedAction>(parameters, none));
    // A value from the base and one from the derived class are both checked, since a setParameters
    // that forgot its base would still restore extra and leave count at -1.
    EXPECT_EQ(static_cast<DerivedAction*>(copy.get())->count, 8);
    EXPECT_EQ(static_cast<DerivedAction*>(copy.get())->extra, 9);
    parameters->unref();

    OneKeyAction single;
    ktDictionary* own = single.getParameters();
    EXPECT_EQ(own->count(), 1);
    EXPECT_EQ(own->refCount(), 1);
    own->unref();
}

TEST(TpActionCatalogue, FactoryHandsOverTheEventsAndPersistentOnesArePending) {
    ktDynArrayOf<ktActionEvent*> events;
    events.pushBack(new TpScrollEvent(1, 2, 3.0f));
    events.pushBack(new TpScrollEvent(4, 5, 6.0f));
    // The factory takes the events over and empties the caller's list, so the caller must not
    // delete them afterwards. The null dictionary shows that events and parameters are independent
    // inputs.
    ktAction* action = makeCatalogueAction<CatalogueStroke>(nullptr, events);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(action->events().size(), 2);
    auto* stroke = static_cast<ktPersistentAction*>(action);
    // Creating a persistent action is enough to make it pending; the test performs nothing.
    // Deleting it has to end that state too, or the manager would keep a pointer to a destroyed
    // object.
    EXPECT_TRUE(ktActionManager::instance().isPending(stroke));
    delete action;
    EXPECT_FALSE(ktActionManager::instance().isPending(stroke));
}

TEST(TpActionCatalogue, RegisteredNamesAreTheCataloguesOwn) {
    registerActionCatalogue();
    ktActionRegistry& registry = ktActionRegistry::instance();
    const ktCStringArray names = registry.names();
    for (const ktString::CString& name : names) {
        const std::string text = name.asChar();
        // Actions made up by these tests are all called "Test...".
        if (text.rfind("Test", 0) == 0)
            continue;
        EXPECT_TRUE(catalogueNames().count(text)) << text;
    }
    // The warp action is registered under "TpWarpAction" only; the shorter form must stay unknown.
    EXPECT_EQ(registry.find("Warp"), nullptr);
    EXPECT_EQ(registry.find("undo"), nullptr) << "names are case-sensitive";

    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> undo(registry.create("Undo", nullptr, none));
    std::unique_ptr<ktAction> redo(registry.create("Redo", nullptr, none));
    EXPECT_NE(dynamic_cast<TpUndoAction*>(undo.get()), nullptr);
    EXPECT_NE(dynamic_cast<TpRedoAction*>(redo.get()), nullptr);
    EXPECT_STREQ(undo->getName(), "Undo");
    // An action without parameters returns null rather than an empty dictionary, so callers have
    // to check before using the result.
    EXPECT_EQ(undo->getParameters(), nullptr);
}

TEST(TpActionCatalogue, EveryNameButTheLayersEditorsAndTheBrushStrokeIsRegistered) {
    registerActionCatalogue();
    ktActionRegistry& registry = ktActionRegistry::instance();
    // The layers editor and the brush tool register their own names.
    const std::set<std::string> elsewhere = {"LayersEditorOperation", "ChangeLayer",
                                             "ReorderLayers", "Brush"};
    ktDynArrayOf<ktActionEvent*> none;
    for (const std::string& name : catalogueNames()) {
        if (elsewhere.count(name))
            continue;
        SCOPED_TRACE(name);
        std::unique_ptr<ktAction> action(registry.create(name.c_str(), nullptr, none));
        // Stops the test at a missing name, because the next line dereferences the action.
        ASSERT_NE(action, nullptr);
        // The registered name and the action's own getName must agree; otherwise an action stored
        // under its own name could not be created again from it.
        EXPECT_EQ(std::string(action->getName()), name);
    }
    EXPECT_NE(registry.find("TpWarpAction"), nullptr);
    EXPECT_NE(registry.find("FlipCanvas"), nullptr);
    EXPECT_EQ(registry.find("FlipAction"), nullptr);
}

TEST(TpActionCatalogue, TheRecordingFormatNamesEveryActionEventAndKey) {
    registerActionCatalogue();
    std::ifstream in(std::string(KT_TEST_DATA_DIR) + "/../../../../docs/formats/recordings.md");
    // The iterators copy the file byte by byte, white space included. The extra parentheses around
    // the first argument keep the line from being parsed as a function declaration.
    const std::string document((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so a wrong path stops here instead of
    // failing once for each name.
    ASSERT_FALSE(document.empty());
    auto documented = [&document](const std::string& name) {
        // The backticks on both sides force a whole-word match: without them "Scroll" would
        // already be found inside "TpScrollEvent".
        return document.find("`" + name + "`") != std::string::npos;
    };
    ktActionRegistry& registry = ktActionRegistry::instance();
    ktDynArrayOf<ktActionEvent*> none;
    for (const ktString::CString& name : registry.names()) {
        const std::string text = name.asChar();
        if (text.rfind("Test", 0) == 0)
            continue;
        SCOPED_TRACE(text);
        EXPECT_TRUE(documented(text));
        std::unique_ptr<ktAction> action(registry.create(name, nullptr, none));
        ASSERT_NE(action, nullptr);
        DictionaryRef parameters(action->getParameters());
        if (!parameters.dictionary)
            continue;
        // Only keys that a default-made action writes are seen here. A key left out while its
        // field is empty, as with a null picture, is not looked up.
        ktDictionary::Iterator keys(*parameters.dictionary);
        ktString::IString key;
        ktValue* value = nullptr;
        while (keys.next(key, value))
            EXPECT_TRUE(documented(key.asUTF8())) << key.asUTF8();
    }
    for (const uint16_t typeId : {TpScrollEvent::kTypeId, TpSelectEvent::kTypeId,
                                  TpSimpleFloatEvent::kTypeId, TpPreviewDeltaEvent::kTypeId}) {
        std::unique_ptr<ktActionEvent> event(eventFactory().create(typeId));
        ASSERT_NE(event, nullptr);
        // Rebuilds the start of a table row, the type id followed by the name in backticks, so the
        // document must pair the two and not merely mention both. Spacing counts, because the
        // search is literal.
        const std::string row = "| " + std::to_string(typeId) + " | `" + event->name() + "` |";
        EXPECT_NE(document.find(row), std::string::npos) << row;
    }
}

TEST(TpActionCatalogue, FactoriesWithoutADictionaryGiveTheTableDefaults) {
    registerActionCatalogue();
    struct Case {
        const char* name;
        const char16_t* key;
        // One type for flags, signed, unsigned and float values alike; a double holds each 32-bit
        // integer exactly. The brushType entry 4294967295 is the largest unsigned value and would
        // show up as -1 if it were written as signed.
        double value;
    } cases[] = {
        {"Nub", u"isNub", 0},
        {"Nub", u"isFullScreen", 0},
        {"Nub", u"isLeftHanded", 0},
        {"DisplayEditors", u"whichEditor", -1},
        {"DisplayEditors", u"show", 1},
        {"CanvasSize", u"width", 0},
        {"CanvasSize", u"anchorY", 0},
        {"GrowCanvas", u"dy", 0},
        {"FlipCanvas", u"flipVertical", 1},
        {"FlipCanvas", u"flipLayerOnly", 0},
        {"RotateCanvas", u"rotateRight", 1},
        {"LayerTransparency", u"transparency", -1},
        {"LayerTransparency", u"oldTransparency", -1},
        {"LayerTransparency", u"layerIndex", 0},
        {"RenameLayer", u"textVisible", 0},
        {"RenameLayer", u"thumbnailVisible", 0},
        {"RenameLayer", u"layerIndex", -1},
        {"ChangeBrush", u"brushType", 4294967295.0},
        {"LastBrush", u"toggleBrush", 0},
        {"FlipBrush", u"flipToEraser", 0},
        {"Copy", u"copyShallow", 1},
        {"FloodFill", u"seedX", 0},
        {"FloodFill", u"seedY", 0},
        {"FloodFill", u"tolerance", 0},
        {"FloodFill", u"allLayers", 0},
        {"PanZoom", u"puckOffsetX", 0},
        {"TransformLayer", u"puckOffsetY", 0},
    };
    ktDynArrayOf<ktActionEvent*> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << utf8(ktString::IString(c.key)));
        std::unique_ptr<ktAction> action(
            ktActionRegistry::instance().create(c.name, nullptr, none));
        ASSERT_NE(action, nullptr);
        DictionaryRef parameters(action->getParameters());
        ASSERT_NE(parameters.dictionary, nullptr);
        ktNumberValue* number = parameters->getNumber(c.key);
        // Separates a key that is absent or not a number from one with a wrong value. Flags pass
        // this check too, so they are stored as numbers 0 and 1.
        ASSERT_NE(number, nullptr);
        EXPECT_DOUBLE_EQ(number->asDouble(), c.value);
    }

    // "ChangeColor" starts at transparent black, so all four are written.
    std::unique_ptr<ktAction> color(
        ktActionRegistry::instance().create("ChangeColor", nullptr, none));
    DictionaryRef colorParameters(color->getParameters());
    ktArray* list = colorParameters->getArray(u"color");
    ASSERT_NE(list, nullptr);
    // The length is checked before the loop, which reads the indices 0 to 3.
    ASSERT_EQ(list->count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list->getNumber(i)->asDouble(), 0.0);

    for (const char* name : {"ActualSize", "ZoomToFit", "Cut", "Clear", "BrushResize", "Select",
                             "Lasso", "Crop", "Scroll", "TpWarpAction"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<ktAction> action(ktActionRegistry::instance().create(name, nullptr, none));
        ASSERT_NE(action, nullptr);
        // Null is the expected answer for these names; an empty dictionary would fail.
        EXPECT_EQ(action->getParameters(), nullptr);
    }
}
