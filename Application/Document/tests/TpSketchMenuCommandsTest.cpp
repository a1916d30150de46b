/*
 * Checks that the sketch menu handlers lead to the right actions and hook calls. The first test
 * swaps six factories in the shared action registry for ones that build recording actions, calls
 * the handlers through member pointers and compares the log in gPerformed with the expected text.
 * The second replaces the shared hooks with counters and follows the symmetry flags and the paste
 * request. Registry and hooks outlive a test, so both tests save what they replace and put it back
 * at the end.
 */
#include "Application/Document/TpSketchMenuCommands.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the stand-in actions saw: their name and parameters.
std::vector<std::string> gPerformed;

// The name is a template argument, so each instantiation is a type of its own and its factory can
// be a plain function that carries no data. The text in seen must be filled before perform runs,
// because perform logs it as it stands.
template <const char* Name> struct Recorded : ktAction {
    std::string seen;
    bool perform() override {
        gPerformed.push_back(Name + seen);
        return true;
    }
    const char* getName() const override { return Name; }
    ktDictionary* getParameters() override { return nullptr; }
    // Values are added in the order of this key list, with type last, and a key that cannot be
    // read adds nothing. A flip with flipVertical true and flipLayerOnly false is logged as
    // "FlipCanvas 1 0".
    void setParameters(ktDictionary* parameters) override {
        bool flag = false;
        int32_t type = 0;
        for (const char16_t* key :
             {u"copyShallow", u"rotateRight", u"flipVertical", u"flipLayerOnly"})
            if (TpActionParameters::readBool(*parameters, key, flag))
                seen += std::string(" ") + (flag ? "1" : "0");
        if (TpActionParameters::readInt(*parameters, u"type", type))
            seen += " " + std::to_string(type);
    }
};

// Null parameters leave seen empty, so such an action logs its bare name.
template <class A> ktAction* make(ktDictionary* parameters, ktDynArrayOf<ktActionEvent*>&) {
    auto* action = new A;
    if (parameters)
        action->setParameters(parameters);
    return action;
}

// Named arrays are needed here, as a string literal cannot be a template argument.
constexpr char kClear[] = "Clear";
constexpr char kCopy[] = "Copy";
constexpr char kCut[] = "Cut";
constexpr char kImageColor[] = "ImageColor";
constexpr char kRotate[] = "RotateCanvas";
constexpr char kFlip[] = "FlipCanvas";

} // namespace

TEST(TpSketchMenuCommands, EachHandlerPerformsItsActionWithItsParameters) {
    ktActionRegistry& registry = ktActionRegistry::instance();
    const char* names[] = {"Clear", "Copy", "Cut", "ImageColor", "RotateCanvas", "FlipCanvas"};
    std::vector<ktActionFactory> before;
    for (const char* name : names)
        before.push_back(registry.find(name));
    (void)registry.registerFactory("Clear", &make<Recorded<kClear>>);
    (void)registry.registerFactory("Copy", &make<Recorded<kCopy>>);
    (void)registry.registerFactory("Cut", &make<Recorded<kCut>>);
    (void)registry.registerFactory("ImageColor", &make<Recorded<kImageColor>>);
    (void)registry.registerFactory("RotateCanvas", &make<Recorded<kRotate>>);
    (void)registry.registerFactory("FlipCanvas", &make<Recorded<kFlip>>);

    TpSketchMenuCommands commands;
    struct Case {
        void (TpSketchMenuCommands::*handler)();
        const char* performed;
    } cases[] = {
        {&TpSketchMenuCommands::clear, "Clear"},
        {&TpSketchMenuCommands::copy, "Copy 1"},
        {&TpSketchMenuCommands::copyMerged, "Copy 0"},
        {&TpSketchMenuCommands::cut, "Cut"},
        {&TpSketchMenuCommands::grayscale, "ImageColor 3"},
        {&TpSketchMenuCommands::invert, "ImageColor 4"},
        {&TpSketchMenuCommands::rotateCCW, "RotateCanvas 0"},
        {&TpSketchMenuCommands::rotateCW, "RotateCanvas 1"},
        {&TpSketchMenuCommands::mirrorCanvas, "FlipCanvas 0 0"},
        {&TpSketchMenuCommands::flipCanvasVertically, "FlipCanvas 1 0"},
        {&TpSketchMenuCommands::mirrorLayer, "FlipCanvas 0 1"},
        {&TpSketchMenuCommands::flipLayerVertically, "FlipCanvas 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.performed);
        gPerformed.clear();
        (commands.*c.handler)();
        // Comparing the whole log also catches a handler that performs no action or more than one.
        EXPECT_EQ(gPerformed, std::vector<std::string>{c.performed});
    }
    // The program's own actions come back for the other tests.
    for (size_t i = 0; i < before.size(); ++i)
        (void)registry.registerFactory(names[i], before[i]);
}

TEST(TpSketchMenuCommands, SymmetryTogglesAndRefreshesOrActivatesTheTool) {
    // Static variables can be used by the hook lambdas without a capture.
    static bool active = false;
    static int refreshed = 0, activated = 0;
    TpMenuCommandHooks saved = TpSketchMenuCommands::hooks();
    TpSketchMenuCommands::hooks().isSymmetryToolActive = [] { return active; };
    TpSketchMenuCommands::hooks().refreshSymmetryTool = [] { ++refreshed; };
    TpSketchMenuCommands::hooks().activateSymmetryTool = [] {
        ++activated;
        active = true;
    };
    symmetryMirrorX = symmetryMirrorY = false;
    TpSketchMenuCommands commands;
    // The tool is inactive here, so the toggle activates it. That hook sets active, which sends
    // the next toggle to refreshSymmetryTool and leaves activated at 1.
    commands.symmetryX();
    EXPECT_TRUE(TpSketchMenuCommands::isSymmetryXOn());
    EXPECT_FALSE(TpSketchMenuCommands::isSymmetryYOn());
    EXPECT_EQ(activated, 1);
    commands.symmetryY();
    EXPECT_TRUE(TpSketchMenuCommands::isSymmetryYOn());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(activated, 1);
    commands.symmetryX();
    EXPECT_FALSE(TpSketchMenuCommands::isSymmetryXOn());

    // Paste needs an editable layer.
    static int pasted = 0;
    TpSketchMenuCommands::hooks().requestPaste = [] { ++pasted; };
    TpSketchMenuCommands::hooks().isCurrentLayerEditable = [] { return false; };
    commands.paste();
    EXPECT_EQ(pasted, 0);
    TpSketchMenuCommands::hooks().isCurrentLayerEditable = [] { return true; };
    commands.paste();
    EXPECT_EQ(pasted, 1);

    // The mirror flags are globals and not part of the saved hooks, so they are reset by hand.
    symmetryMirrorX = symmetryMirrorY = false;
    TpSketchMenuCommands::hooks() = saved;
}
