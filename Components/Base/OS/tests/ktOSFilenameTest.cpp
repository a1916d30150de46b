#include "Components/Base/OS/ktOSFilename.h"

#include "Components/Base/OS/ktOSFileFactory.h"
#include "Components/Base/OS/ktOSFileTransport.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ktOS::Filename;
using ktOSTest::utf8;
using ktString::IString;

namespace {

struct NormaliseCase {
    const char16_t* input;
    const char16_t* expected;
};

} // namespace

TEST(ktOSFilename, NormalisesWindowsPathsWithTheBackslash) {
    const NormaliseCase cases[] = {
        {u"C:\\Temp\\", u"C:\\Temp"},
        {u"C:\\", u"C:\\"},
        {u"\\\\host\\", u"\\\\host\\"},
        {u"\\\\host\\share\\", u"\\\\host\\share"},
        {u"/", u"\\"},
        {u"a\\\\\\b", u"a\\b"},
        {u"\\\\\\\\srv\\x", u"\\\\srv\\x"},
        {u"c:/Data//x.tif", u"c:\\Data\\x.tif"},
        {u"a\\b\\..\\c", u"a\\c"},
        {u"a\\b\\..\\..\\c", u"c"},
        {u"dir\\..\\x", u"x"},
        {u".\\..\\x", u"..\\x"},
        {u"..\\x", u"..\\x"},
        {u"..\\..\\x", u"..\\..\\x"},
        {u"a\\..", u"a\\.."},
        {u"a\\.\\b", u"a\\.\\b"},
        {u"\\..\\x", u"\\x"},
        {u"", u""},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(utf8(IString(c.input)));
        Filename name(IString(c.input), u'\\');
        EXPECT_EQ(utf8(name.string()), utf8(IString(c.expected)));
        EXPECT_EQ(name.separator(), u'\\');
    }
}

TEST(ktOSFilename, NormalisesNativePathsWithTheSlash) {
    const NormaliseCase cases[] = {
        {u"/tmp//x/", u"/tmp/x"}, {u"a\\b", u"a/b"},        {u"/", u"/"},         {u"//", u"/"},
        {u"/a/../../x", u"/x"},   {u"/a/b/../c/", u"/a/c"}, {u"./../x", u"../x"},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(utf8(IString(c.input)));
        EXPECT_EQ(utf8(Filename(IString(c.input)).string()), utf8(IString(c.expected)));
    }
}

TEST(ktOSFilename, SplitsIntoDriveDirectoryNameBaseAndExtension) {
    struct Case {
        const char16_t* path;
        char16_t separator;
        const char16_t* drive;
        const char16_t* directory;
        const char16_t* name;
        const char16_t* base;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"c:/Data//x.tif", u'\\', u"c:", u"c:\\Data", u"x.tif", u"x", u"tif"},
        {u"\\\\srv\\pub\\a\\b.txt", u'\\', u"\\\\srv\\pub", u"\\\\srv\\pub\\a", u"b.txt", u"b",
         u"txt"},
        {u"\\\\srv\\pub\\b.txt", u'\\', u"\\\\srv\\pub", u"\\\\srv\\pub", u"b.txt", u"b", u"txt"},
        {u"\\\\srv\\pub", u'\\', u"\\\\srv\\pub", u"\\\\srv\\pub", u"", u"", u""},
        {u"C:\\", u'\\', u"C:", u"C:\\", u"", u"", u""},
        {u"C:x.png", u'\\', u"C:", u"C:", u"x.png", u"x", u"png"},
        {u"\\x", u'\\', u"", u"\\", u"x", u"x", u""},
        {u"readme", u'\\', u"", u"", u"readme", u"readme", u""},
        {u"archive.tar.gz", u'/', u"", u"", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u".profile", u'/', u"", u"", u".profile", u"", u"profile"},
        {u"a.", u'/', u"", u"", u"a.", u"a", u""},
        {u".", u'/', u"", u"", u".", u"", u""},
        {u"..", u'/', u"", u"", u"..", u".", u""},
        {u"/tmp/x.png", u'/', u"", u"/tmp", u"x.png", u"x", u"png"},
        {u"/x", u'/', u"", u"/", u"x", u"x", u""},
        {u"/", u'/', u"", u"/", u"", u"", u""},
        {u"C:/x", u'/', u"", u"C:", u"x", u"x", u""},
        {u"", u'/', u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.path)));
        Filename name(IString(c.path), c.separator);
        EXPECT_EQ(utf8(name.drive()), utf8(IString(c.drive)));
        EXPECT_EQ(utf8(name.directory()), utf8(IString(c.directory)));
        EXPECT_EQ(utf8(name.fileName()), utf8(IString(c.name)));
        EXPECT_EQ(utf8(name.baseName()), utf8(IString(c.base)));
        EXPECT_EQ(utf8(name.extension()), utf8(IString(c.extension)));
    }
}

TEST(ktOSFilename, PartsFollowTheSeparatorAndThePath) {
    Filename name(IString(u"a\\b"), u'/');
    EXPECT_EQ(utf8(name.string()), "a/b");
    EXPECT_EQ(utf8(name.directory()), "a");

    ktIStringArray parts;
    name.parts(parts);
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(utf8(parts[1]), "a");
    EXPECT_EQ(utf8(parts[2]), "b");

    // A new path drops the old split.
    name.setPath(IString(u"x/y/z.txt"));
    EXPECT_EQ(utf8(name.directory()), "x/y");
    EXPECT_EQ(utf8(name.extension()), "txt");
}

TEST(ktOSFilename, CopiesKeepTheTextButTakeTheNativeSeparator) {
    Filename windows(IString(u"C:\\dir\\x.txt"), u'\\');
    Filename copy(windows);
    EXPECT_EQ(copy.separator(), u'/');
    EXPECT_EQ(utf8(copy.string()), "C:\\dir\\x.txt");

    Filename assigned;
    assigned = windows;
    EXPECT_EQ(assigned.separator(), u'\\');
    EXPECT_EQ(utf8(assigned.directory()), "C:\\dir");
}

TEST(ktOSFilename, JoinsADirectoryAndAName) {
    struct Case {
        const char16_t* directory;
        const char16_t* name;
        char16_t separator;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:", u"x", u'\\', u"C:x"},
        {u"C:\\dir", u"", u'\\', u"C:\\dir"},
        {u"", u"", u'\\', u""},
        {u"", u"x", u'\\', u"x"},
        {u"C:\\", u"x", u'\\', u"C:\\x"},
        {u"a\\", u"b", u'\\', u"a\\b"},
        {u"a\\b", u"..\\c", u'\\', u"a\\c"},
        {u"a", u"\\x", u'\\', u"a\\x"},
        {u"a/b", u"c", u'\\', u"a/b\\c"},
        {u"/usr/bin", u"ls", u'/', u"/usr/bin/ls"},
        {u"/usr/bin/", u"ls", u'/', u"/usr/bin/ls"},
        {u"C:", u"x", u'/', u"C:/x"},
        {u"/", u"x", u'/', u"/x"},
        {u"\\", u"x", u'\\', u"\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.directory)) + " + " + utf8(IString(c.name)));
        Filename joined(IString(c.directory), IString(c.name), c.separator);
        EXPECT_EQ(utf8(joined.string()), utf8(IString(c.expected)));
    }
    EXPECT_EQ(utf8(ktOS::joinPath(IString(u"/opt"), IString(u"x"))), "/opt/x");
    EXPECT_EQ(utf8(ktOS::joinPath3(IString(u"/opt"), IString(), IString(u"tool"))), "/opt/tool");
    EXPECT_EQ(utf8(ktOS::joinPath4(IString(u"a"), IString(u"b"), IString(u"c"), IString(u"d"))),
              "a/b/c/d");
    EXPECT_EQ(utf8(Filename(Filename(IString(u"/opt")), Filename(IString(u"y"))).string()),
              "/opt/y");
}

TEST(ktOSFilename, TellsAbsolutePaths) {
    struct Case {
        const char16_t* path;
        char16_t separator;
        bool absolute;
    };
    const Case cases[] = {
        {u"\\\\srv\\x", u'\\', true}, {u"C:\\x", u'\\', true},  {u"C:\\", u'\\', true},
        {u"C:", u'\\', false},        {u"C:dir", u'\\', false}, {u"\\x", u'\\', false},
        {u"/x", u'/', true},          {u"/", u'/', true},       {u"x/y", u'/', false},
        {u"", u'/', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.path)));
        EXPECT_EQ(Filename(IString(c.path), c.separator).isAbsolute(), c.absolute);
    }
}

TEST(ktOSFilename, RecognisesReservedDeviceNames) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"nul.txt", true},  {u"Com1", true},    {u"LPT9.log", true}, {u"aux", true},
        {u"PRN", true},      {u"dir/con", true}, {u"COM0", false},    {u"COM10", false},
        {u"CONSOLE", false}, {u"null", false},   {u"lpt", false},     {u"", false},
    };
    for (const auto& [path, reserved] : cases) {
        SCOPED_TRACE(utf8(IString(path)));
        EXPECT_EQ(ktOS::isReservedDeviceName(Filename(IString(path))), reserved);
    }
}

TEST(ktOSFilename, BareFileNamesStayInTheirFolder) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"brush.png", true}, {u".hidden", true}, {u"...", true},    {u"a..b", true},
        {u"", false},         {u".", false},      {u"..", false},    {u"dir/a.png", false},
        {u"/a.png", false},   {u"a\\b", false},   {u"..\\x", false}, {u"../x", false},
    };
    for (const auto& [name, bare] : cases) {
        SCOPED_TRACE(utf8(IString(name)));
        EXPECT_EQ(ktOS::isBareFileName(IString(name)), bare);
    }
}

TEST(ktOSFilename, EightBitPartsFitTheCallersBuffer) {
    char buffer[16];
    EXPECT_TRUE(ktOS::pathDirectory("/tmp/x.txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/tmp");
    EXPECT_TRUE(ktOS::pathExtension("/tmp/x.txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "txt");
    EXPECT_TRUE(ktOS::pathBaseName("/tmp/x.txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "x");
    EXPECT_TRUE(ktOS::pathFileName("/tmp/x.txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "x.txt");
    EXPECT_TRUE(ktOS::pathDrive("/tmp/x.txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(ktOS::joinPath("/a", "b", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/a/b");

    // A part that does not fit is refused, not written past the buffer.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(ktOS::pathFileName("/tmp/long-name.txt", small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(ktOS::joinPath("/abc", "def", small, sizeof small));
}

TEST(ktOSFilename, PathsOfTheFileSchemeAreServedLocally) {
    struct Case {
        const char16_t* text;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"file:///tmp/x.png", u"/tmp/x.png"},
        {u"file://tmp/x", u"/tmp/x"},
        {u"file:/x", u"/x"},
        {u"file:relative/x", u"relative/x"},
        {u"File:///x", u"File:///x"},
        {u"/plain/path", u"/plain/path"},
        {u"c:x", u"c:x"},
    };
    ktOS::LocalFileTransportFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.text)));
        std::unique_ptr<ktOS::FileTransport> transport(factory.create(IString(c.text)));
        ASSERT_TRUE(transport);
        EXPECT_EQ(utf8(transport->path()), utf8(IString(c.path)));
        EXPECT_EQ(utf8(transport->typeName()), "LocalFileTransport");
    }
}
