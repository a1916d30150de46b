/*
 * Tests how a key such as "news" becomes a web page. RecordingWeb notes the pages that openLink
 * would show, so no browser is started. Each known key has a built-in page and any other key falls
 * back to the home page. A webLinks.xml file in a settings folder can replace these pages, and the
 * tests write such a file to see which entries are accepted.
 */
#include "Application/Shell/TpWeb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ktString::IString;

namespace {

class RecordingWeb : public TpWeb {
public:
    std::vector<std::string> opened;
    // What openPage reports back, so that a test can play a page that fails to open.
    bool answer = true;

protected:
    bool openPage(const IString& url) override {
        opened.push_back(url.asUTF8());
        return answer;
    }
};

std::string link(const TpWeb& web, const char16_t* key) {
    return web.defaultLink(IString(key)).asUTF8();
}

std::string writeLinks(const std::string& name, const std::string& body) {
    const std::string folder = testing::TempDir() + name;
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its folder is returned.
    std::ofstream(folder + "/webLinks.xml") << body;
    return folder;
}

} // namespace

TEST(TpWeb, EachKeyHasItsPageAndOtherKeysTheHomePage) {
    RecordingWeb web;
    const std::string home = IString(TpWeb::kHomePage).asUTF8();
    const char16_t* ownKeys[] = {u"design",
                                 u"area",
                                 u"news",
                                 u"about nuvex",
                                 u"ask questions",
                                 u"beta",
                                 u"application help document",
                                 u"update",
                                 u"updateCheck",
                                 u"updateCheckTest",
                                 u"notificationService",
                                 u"notificationServiceBeta",
                                 u"notificationServiceAlpha"};
    std::vector<std::string> pages;
    for (const char16_t* key : ownKeys) {
        SCOPED_TRACE(IString(key).asUTF8());
        const std::string page = link(web, key);
        EXPECT_NE(page, home);
        // The top-level name "invalid" is reserved and never resolves, so a built-in page leads to
        // no real site.
        EXPECT_NE(page.find(".invalid/"), std::string::npos);
        // The page is compared with those of the keys before it and added only afterwards, so it
        // cannot match itself.
        EXPECT_EQ(std::count(pages.begin(), pages.end(), page), 0) << "two keys share a page";
        pages.push_back(page);
    }
    // Keys match with their letter case; anything else is the home page.
    for (const char16_t* key : {u"News", u"home", u"support", u"bug", u"Update", u""}) {
        SCOPED_TRACE(IString(key).asUTF8());
        EXPECT_EQ(link(web, key), home);
    }
}

TEST(TpWeb, OpenLinkShowsThePageOfTheKey) {
    RecordingWeb web;
    EXPECT_TRUE(web.openLink(IString(u"news")));
    web.answer = false;
    // Returns what openPage answered. The capital letter makes this an unknown key, so the home
    // page is asked for, and it is noted even though opening fails.
    EXPECT_FALSE(web.openLink(IString(u"News")));
    ASSERT_EQ(web.opened.size(), 2u);
    EXPECT_EQ(web.opened[0], link(web, u"news"));
    EXPECT_EQ(web.opened[1], IString(TpWeb::kHomePage).asUTF8());
}

TEST(TpWeb, SettingsFileGivesPagesOfWebAddressesOnly) {
    // Besides valid http and https pages, the file has a file: address under "beta" and an int
    // under "area". Neither may replace a page. The "home" entry names no key with a page of its
    // own but sets the fallback.
    const std::string folder =
        writeLinks("tpweb-links", "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
                                  "<string name=\"news\" value=\"https://news.example.org/q\" "
                                  "default=\"\"/>\n"
                                  "<string name=\"update\" value=\"http://up.example.org/u.xml\" "
                                  "default=\"\"/>\n"
                                  "<string name=\"home\" value=\"https://home.example.org/\" "
                                  "default=\"\"/>\n"
                                  "<string name=\"beta\" value=\"file:///etc/passwd\" "
                                  "default=\"\"/>\n"
                                  "<int name=\"area\" value=\"3\" default=\"0\"/>\n"
                                  "</userPreferences>\n");
    RecordingWeb web;
    // Read before the settings are loaded, because afterwards link() would return whatever the
    // file had put in place.
    const std::string builtInBeta = link(web, u"beta");
    const std::string builtInArea = link(web, u"area");
    web.readLinkSettings(IString(folder.c_str(), ktString::UTF8));

    EXPECT_EQ(link(web, u"news"), "https://news.example.org/q");
    EXPECT_EQ(link(web, u"update"), "http://up.example.org/u.xml");
    // "support" has no page of its own, so it follows the home page from the file.
    EXPECT_EQ(link(web, u"support"), "https://home.example.org/");
    EXPECT_EQ(link(web, u"beta"), builtInBeta); // not a web address
    EXPECT_EQ(link(web, u"area"), builtInArea); // not a text
    EXPECT_EQ(link(web, u"News"), "https://home.example.org/");

    // A folder without the file: the built-in pages again.
    web.readLinkSettings(IString(u"/nonexistent-folder"));
    EXPECT_EQ(link(web, u"update"), "https://update.quillmere.invalid/revision.txt");
}
