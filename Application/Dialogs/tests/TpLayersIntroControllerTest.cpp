// When the layers introduction shows: at the first pane opening of a run
// while the preference is on, and again only after the preference changed.
#include "Application/Dialogs/TpLayersIntroController.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <gtest/gtest.h>

namespace {

class CountingIntro : public TpLayersIntroController {
public:
    void show() override { ++shows; }
    int shows = 0;
};

class TpLayersIntroControllerTest : public ::testing::Test {
protected:
    void SetUp() override { preference() = true; }
    void TearDown() override { preference() = true; }
    static bool& preference() { return userPreferenceBool(u"Display Layers Introduction", true); }
};

} // namespace

TEST_F(TpLayersIntroControllerTest, ShowsAtTheFirstOpeningOnly) {
    CountingIntro intro;
    EXPECT_TRUE(intro.isIntroChanged()) << "set at every start";
    EXPECT_TRUE(intro.showOnPaneOpening());
    EXPECT_FALSE(intro.showOnPaneOpening());
    EXPECT_FALSE(intro.showOnPaneOpening());
    EXPECT_EQ(intro.shows, 1);
}

TEST_F(TpLayersIntroControllerTest, APreferenceChangeReArmsIt) {
    struct Step {
        const char* what;
        bool setTo;          // what the Close button or the preferences give
        bool shownAtOpening; // at the next pane opening
        bool preferenceAfter;
    } steps[] = {
        {"unchecked while on: no change, not re-armed", true, false, true},
        {"checked: turned off, re-armed but disabled", false, false, false},
        {"turned on again: shows once more", true, true, true},
        {"unchanged again", true, false, true},
    };
    CountingIntro intro;
    ASSERT_TRUE(intro.showOnPaneOpening());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        intro.setShowIntro(s.setTo);
        EXPECT_EQ(intro.showOnPaneOpening(), s.shownAtOpening);
        EXPECT_EQ(preference(), s.preferenceAfter);
        EXPECT_FALSE(intro.isIntroChanged()) << "an opening clears the flag";
    }
    // Off from the start: the first opening shows nothing.
    preference() = false;
    CountingIntro off;
    EXPECT_FALSE(off.showOnPaneOpening());
    EXPECT_EQ(off.shows, 0);
}
