// The rich text a rich edit control streams in and out: what is read is
// written so that it reads back to the same characters and formats.
#include "Components/Platform/Dialogs/RichEditPrivate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PlatDlg::RichContent;
using PlatDlg::RichFormat;
using namespace std::string_literals;

/// The face and character set of each character, as "face/set".
std::vector<std::string> fontsOf(const RichContent& content) {
    std::vector<std::string> fonts;
    for (const RichFormat& f : content.formats)
        fonts.push_back(std::string(f.face.begin(), f.face.end()) + "/" +
                        std::to_string(int(f.charSet)));
    return fonts;
}

} // namespace

TEST(RichEditText, WritesWhatItReadSoThatItReadsBackTheSame) {
    struct Case {
        const char* name;
        std::string rtf;
        std::u16string text;
        std::vector<std::string> fonts; ///< per character, as read first
    };
    const std::vector<Case> cases = {
        {"one face in the base set and in another",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset5 Arial;}}a\\f0 b}",
         u"ab",
         {"Arial/0", "Arial/5"}},
        {"one face listed twice in two sets",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}\\f0 a\\f1 b\\f0 c}",
         u"abc",
         {"Arial/0", "Arial/204", "Arial/0"}},
        {"two faces in one set",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset5 Arial;}{\\f1\\fcharset5 Serif;}}\\f0 a\\f1 b}",
         u"ab",
         {"Arial/5", "Serif/5"}},
        {"control bytes and a Unicode escape",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset5 Arial;}}\\f0\\fs72 H\\b\\u233?\0\x01}"s,
         u"H\u00e9\0\x01"s,
         {"Arial/5", "Arial/5", "Arial/5", "Arial/5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichContent first;
        ASSERT_TRUE(PlatDlg::contentFromRichText(c.rtf, RichFormat{}, &first));
        EXPECT_EQ(first.text, c.text);
        EXPECT_EQ(fontsOf(first), c.fonts);
        const std::string written = PlatDlg::richTextFromContent(first);
        RichContent again;
        ASSERT_TRUE(PlatDlg::contentFromRichText(written, RichFormat{}, &again));
        EXPECT_EQ(again.text, first.text) << written;
        EXPECT_EQ(fontsOf(again), fontsOf(first)) << written;
        EXPECT_TRUE(again.formats == first.formats) << written;
    }
}
