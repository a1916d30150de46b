#include "Components/Base/OS/Win32/ktWinResourceManager.h"

#include "Components/Base/OS/tests/ktResourceTestSupport.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"

#include <gtest/gtest.h>

#include <cstring>

using ktString::IString;

namespace {

IString u8(const char* s) {
    return IString(s, ktString::UTF8);
}

/// A manager of its own over the stand-in program and its German pack.
class ktWinResourceManagerTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = ktResourceTest::scratchDir("resource-manager");
        program_ = ktResourceTest::buildTestProgram(dir_);
        platSetProgramFileName(program_.c_str());
    }
    void TearDown() override { platSetProgramFileName(nullptr); }
    IString german() const { return u8((dir_ + "/Languages/Res0407.dll").c_str()); }
    std::string bytesOf(const char* name) {
        const void* data;
        uint32_t size;
        if (!manager_.loadData(u8(name), &data, &size))
            return "<missing>";
        return std::string(static_cast<const char*>(data), size);
    }

    std::string dir_;
    std::string program_;
    ktWinResourceManager manager_;
};

} // namespace

TEST_F(ktWinResourceManagerTest, WithoutALanguagePackKeysAndDefaultsAnswer) {
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_RED_LABEL", u"R:"), IString(u"R:"));
    EXPECT_EQ(manager_.localize(u"Open", u"Other"), IString(u"Open"));
    EXPECT_EQ(manager_.localize(u"Open", u"Other", u"fallback"), IString(u"fallback"));
}

TEST_F(ktWinResourceManagerTest, LanguagePackOverridesStringsAndPictures) {
    std::string programBrush = bytesOf("brush.png");
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    EXPECT_TRUE(manager_.hasResourceLibrary());
    EXPECT_EQ(manager_.localizedString(u"Open"), u8("\xC3\x96"
                                                    "ffnen"));
    EXPECT_EQ(manager_.localizedString(u"open"), IString(u"open"));
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_RED_LABEL", u"R:"), u8("R (rot):"));
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_BLUE_LABEL", u"B:"), IString(u"B:"));
    // The German picture replaces the program's; what German lacks comes
    // from the program, whatever the case of the name.
    std::string germanBrush = bytesOf("BRUSH.png");
    EXPECT_NE(germanBrush, "<missing>");
    EXPECT_NE(germanBrush, programBrush);
    EXPECT_NE(bytesOf("palette_customtexture_mask.PNG"), "<missing>");
    EXPECT_EQ(bytesOf("nothing.png"), "<missing>");

    uint32_t size = 0;
    const void* tmpl = manager_.loadDialogTemplate(100, &size);
    PlatTemplates::Dialog dialog;
    ASSERT_TRUE(PlatTemplates::readDialog(tmpl, size, &dialog));
    EXPECT_EQ(dialog.caption, u"Info");
    EXPECT_EQ(manager_.loadDialogTemplate(101), nullptr);
    EXPECT_NE(manager_.loadCursor(u"brush.cur"), nullptr); // only the program has it

    manager_.unloadResourceLibrary();
    tmpl = manager_.loadDialogTemplate(100, &size);
    ASSERT_TRUE(PlatTemplates::readDialog(tmpl, size, &dialog));
    EXPECT_EQ(dialog.caption, u"About");
    EXPECT_EQ(bytesOf("brush.png"), programBrush);
}

TEST_F(ktWinResourceManagerTest, TablesAreCachedUntilAnotherPackLoads) {
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Speichern"));
    // Unloading only releases the pack: the cached table keeps answering.
    manager_.unloadResourceLibrary();
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Speichern"));
    // Loading another pack reads every table again from it.
    std::string french = ktResourceTest::packWithData(dir_ + "/Res040C.dll", "Localizable.strings",
                                                      "\"Save\" = \"Enregistrer\";");
    ASSERT_TRUE(manager_.loadResourceLibrary(u8(french.c_str())));
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Enregistrer"));
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    // A pack that cannot be loaded leaves the program's resources in charge.
    EXPECT_FALSE(manager_.loadResourceLibrary(u8((dir_ + "/missing.dll").c_str())));
    EXPECT_FALSE(manager_.hasResourceLibrary());
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Save"));
}

TEST_F(ktWinResourceManagerTest, AMalformedTableAnswersEveryKeyWithItself) {
    std::string bad =
        ktResourceTest::packWithData(dir_ + "/bad.dll", "Localizable.strings",
                                     "\"Open\" = \"Ouvrir\";\n\"Save\" = \"Enregistrer\"\n");
    ASSERT_TRUE(manager_.loadResourceLibrary(u8(bad.c_str())));
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    EXPECT_EQ(manager_.localizedString(u"Save", u"default"), IString(u"default"));
    EXPECT_TRUE(manager_.stringTable(u"Localizable")->empty());
}

TEST_F(ktWinResourceManagerTest, TextResourcesDecodeOrComeBackEmpty) {
    std::string pack = dir_ + "/texts.dll";
    PlatResourceCompiler::PackWriter writer;
    std::string error;
    auto add = [&](const char* name, const std::string& bytes) {
        EXPECT_TRUE(writer.add(PlatResourceCompiler::nameFrom("DATA"),
                               PlatResourceCompiler::nameFrom(name),
                               std::vector<uint8_t>(bytes.begin(), bytes.end()), &error));
    };
    add("plain.txt", "caf\xC3\xA9");
    add("marked.txt", "\xEF\xBB\xBF"
                      "caf\xC3\xA9");
    add("wide.txt", std::string("\xFF\xFE"
                                "c\0a\0f\0\xE9\0",
                                10));
    add("empty.txt", "");
    add("utf32.txt", std::string("\xFF\xFE\0\0c\0\0\0", 8));
    ASSERT_TRUE(writer.write(pack, &error)) << error;
    ASSERT_TRUE(manager_.loadResourceLibrary(u8(pack.c_str())));
    for (const char16_t* name : {u"plain.txt", u"marked.txt", u"wide.txt"}) {
        SCOPED_TRACE(IString(name).asUTF8());
        EXPECT_EQ(manager_.loadText(name), IString(u"caf\u00E9"));
    }
    EXPECT_TRUE(manager_.loadText(u"empty.txt").isEmpty());
    EXPECT_TRUE(manager_.loadText(u"utf32.txt").isEmpty());
    EXPECT_TRUE(manager_.loadText(u"none.txt").isEmpty());
}

TEST_F(ktWinResourceManagerTest, FindResourceRefusesNullNamesAndReportsWhereItFound) {
    HMODULE module = reinterpret_cast<HMODULE>(1);
    HRSRC resource = reinterpret_cast<HRSRC>(1);
    EXPECT_FALSE(manager_.findResource(nullptr, u"DATA", &module, &resource));
    EXPECT_EQ(module, nullptr);
    EXPECT_FALSE(manager_.findResource(u"brush.png", nullptr, &module, &resource));
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    ASSERT_TRUE(manager_.findResource(u"brush.png", u"DATA", &module, &resource));
    EXPECT_NE(module, nullptr); // the language pack
    ASSERT_TRUE(
        manager_.findResource(u"palette_customTexture_mask.png", u"DATA", &module, &resource));
    EXPECT_EQ(module, nullptr); // the program (its handle is still null)
}

TEST(ktResourceManager, InstanceIsOneWinManagerThatKeepsTheScaleMode) {
    ktResourceManager* m = ktResourceManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ktResourceManager::instance(), m);
    EXPECT_EQ(static_cast<ktResourceManager*>(ktWinResourceManager::fromInstance()), m);
    EXPECT_EQ(m->imageScaleMode(), 0);
    m->setImageScaleMode(1);
    EXPECT_EQ(ktResourceManager::instance()->imageScaleMode(), 1);
    m->setImageScaleMode(0);
    EXPECT_EQ(m->localizedString(u"Some English text"), IString(u"Some English text"));
}
