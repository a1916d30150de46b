/*
 * Checks that an extension starts at the last dot of the final path component, so /x.y/name has
 * none, and that a space after the dot, as in "a.b c", rules it out.
 */
#include "Components/Platform/Shell/ShellPath.h"

#include <string>

#include <gtest/gtest.h>

TEST(ShellPath, FindExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"a.tiff", u".tiff"},      {u"/x/y/a.b.PNG", u".PNG"},
        {u"/x.y/name", u""},        {u"C:\\x.y\\name", u""},
        {u"name.", u"."},           {u"a.b c", u""},
        {u".profile", u".profile"}, {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platToUtf8(c.path));
        EXPECT_EQ(std::u16string(PathFindExtensionW(c.path)), c.extension);
    }
    EXPECT_EQ(PathFindExtensionW(nullptr), nullptr);
}
