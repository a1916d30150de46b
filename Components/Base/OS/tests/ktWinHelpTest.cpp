/*
 * Checks how a help request for a language becomes a file path and is handed to the launcher. The
 * fixture writes a small help tree into a scratch folder and makes it the program folder for the
 * length of a test. Computed paths are compared with paths in that tree, and opened pages are read
 * from the launcher's recorded targets. Program folder and language source are process-wide
 * settings, so the objects that set them also reset them.
 */
#include "Components/Base/OS/Win32/ktWinHelp.h"

#include "Components/Base/OS/tests/ktWinWebTestSupport.h"
#include "Components/Platform/Web/platRealPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::IString;
using ktWebTest::RecordingLauncher;
using ktWebTest::ScratchFolder;
using ktWebTest::text;
using ktWebTest::utf8;

namespace {

class FixedLanguage : public ktHelp::LanguageSource {
public:
    // Registers itself for its own lifetime. The destructor sets no source rather than the
    // previous one, so two of these must not be nested: after the inner one ends, the outer one
    // would no longer be asked.
    explicit FixedLanguage(uint16_t id) : id_(id) { ktHelp::setLanguageSource(this); }
    ~FixedLanguage() override { ktHelp::setLanguageSource(nullptr); }
    uint16_t currentLanguageId() override { return id_; }

private:
    uint16_t id_;
};

// A program folder with a help tree: the neutral copy, a Japanese folder
// with its own start page and guide, a Spanish folder without files.
class HelpTree : public testing::Test {
protected:
    HelpTree() : program_("ktWinHelpTree") {
        program_.write("Help/Help/index.html");
        program_.write("Help/Help/guide.pdf");
        program_.write("Help/Help/manual.pdf");
        program_.write("Help/Help0411/index.html");
        program_.write("Help/Help0411/guide.pdf");
        program_.mkdir("Help/Help0C0A");
        ktWinHelp::setProgramFolder(text(program_.path()));
    }
    // An empty folder name undoes the setting, so later tests in the process do not look into this
    // scratch folder.
    ~HelpTree() override { ktWinHelp::setProgramFolder(IString()); }

    std::string help(const std::string& relative) const {
        return program_.path() + "/Help/" + relative;
    }

    ScratchFolder program_;
};

} // namespace

TEST_F(HelpTree, StartPageOfTheLanguageOrTheNeutralCopy) {
    struct Case {
        uint16_t language;
        std::string page;
    };
    // The language id becomes the folder suffix as four hex digits: 0x0411 finds Help0411, while
    // 0x0407 finds no Help0407 and falls back to Help.
    const Case cases[] = {
        {0x0411, "Help0411/index.html"},
        {0x0407, "Help/index.html"},     // no German folder
        {0x0409, "Help/index.html"},     // no English folder either
        {0x0C0A, "Help0C0A/index.html"}, // the folder decides, even without the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(utf8(ktWinHelp::indexPathFor(c.language)), help(c.page));
    }
}

TEST_F(HelpTree, DocumentOfTheLanguageOrTheNeutralCopy) {
    struct Case {
        const char16_t* name;
        uint16_t language;
        std::string path;
    };
    // Documents are chosen file by file, unlike the start page, where an existing language folder
    // is enough: Help0411 exists but lacks manual.pdf, so the neutral copy is given.
    const Case cases[] = {
        {u"guide", 0x0411, "Help0411/guide.pdf"},
        {u"manual", 0x0411, "Help/manual.pdf"}, // no Japanese copy
        {u"guide", 0x0407, "Help/guide.pdf"},
        {u"missing", 0x0411, "Help/missing.pdf"}, // the neutral path, existing or not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        EXPECT_EQ(utf8(ktWinHelp::documentPathFor(c.name, c.language)), help(c.path));
    }
}

TEST_F(HelpTree, HelpFollowsTheInstalledLanguage) {
    RecordingLauncher launcher;
    ktHelp* helpSystem = ktHelp::instance();
    ASSERT_EQ(helpSystem, ktHelp::instance());

    // The tree has no Help0409 folder, so English ends at the neutral start page. The topic leaves
    // no trace in the recorded target.
    helpSystem->showHelp(u"Help_Hotkeys"); // no language source: English
    {
        FixedLanguage japanese(0x0411);
        EXPECT_EQ(utf8(helpSystem->documentPath(u"guide")), help("Help0411/guide.pdf"));
        helpSystem->showHelpIndex();
        helpSystem->showDocument(u"guide");
        helpSystem->showDocument(u"manual");
    }
    // One target for each of the four show calls, in call order; documentPath opens nothing and
    // adds none. The launcher receives resolved paths, hence realPath on the expected side.
    const std::vector<std::string> expected = {
        plat::realPath(help("Help/index.html")),
        plat::realPath(help("Help0411/index.html")),
        plat::realPath(help("Help0411/guide.pdf")),
        plat::realPath(help("Help/manual.pdf")),
    };
    EXPECT_EQ(launcher.targets, expected);
    EXPECT_TRUE(helpSystem->canShowDocument(u"guide"));
}

TEST_F(HelpTree, DocumentNamesCannotLeaveTheHelpFolder) {
    RecordingLauncher launcher;
    // From Help/Help, "../../secret" plus ".pdf" leads exactly to this file. It exists, so the
    // refusal comes from its place and not from its absence.
    program_.write("secret.pdf");
    ktHelp::instance()->showDocument(u"../../secret");
    // documentPathFor does give a path for a missing document, but showing it must not reach the
    // launcher.
    ktHelp::instance()->showDocument(u"missing");
    EXPECT_TRUE(launcher.targets.empty());
}

TEST(ktHelp, BaseAnswersAndTheIndexTopic) {
    // Overrides only the show calls, so canShowDocument, documentPath and showHelpIndex run in the
    // base class. The last of these arrives back here as showHelp with the topic "index".
    class Recorder : public ktHelp {
    public:
        void showHelp(const IString& topic) override { topics.push_back(utf8(topic)); }
        void showIndex() override {}
        void showDocument(const IString&) override {}
        std::vector<std::string> topics;
    };
    Recorder recorder;
    EXPECT_TRUE(recorder.canShowDocument(u"anything"));
    EXPECT_EQ(utf8(recorder.documentPath(u"guide")), "guide");
    recorder.showHelpIndex();
    EXPECT_EQ(recorder.topics, std::vector<std::string>{"index"});
    // With no language source set, the answer is 0x0409, US English. This relies on other tests
    // having removed their source.
    EXPECT_EQ(ktHelp::currentLanguageId(), 0x0409);
}
