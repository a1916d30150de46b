/*
 * Checks how the brush art classes find, cache, list, copy, save and delete icon and texture
 * files, using real files in a scratch folder. The fixture builds that folder and a
 * ScratchBrushFolders over it, which the tests use as either a TpBrushPresetIconManager or a
 * TpCustomBrushManager. Test files are told apart by picture size, so the width that comes back
 * shows which folder answered. The service member records reads and the last format written, which
 * lets a test tell a cached answer from a fresh one. Names that carry a folder part must be
 * refused throughout.
 */
#include "Application/Shell/tests/BrushArtFilesTestSupport.h"

#include <algorithm>
#include <sys/resource.h>

using ktString::IString;
using namespace BrushArtFilesTest;

namespace {

// Gives each test its own folder tree, so files left by one test can't change the lookup order or
// the listings seen by another.
class BrushArtFiles : public testing::Test {
protected:
    void SetUp() override {
        // The scratch folder has to exist first, because the ScratchBrushFolders is built on its
        // path.
        base = ShellServicesTest::scratchFolder("brushart");
        folders = std::make_unique<ScratchBrushFolders>(base);
    }
    void TearDown() override {
        // The managers go before the files they work on, so nothing still refers to the tree while
        // it is removed.
        folders.reset();
        fs::remove_all(base);
    }
    // Keeps the order of the list, so a comparison with the result also checks the order in which
    // the manager lists its icons.
    static std::vector<std::string> namesOf(const std::vector<ktOS::Filename>& list) {
        std::vector<std::string> names;
        for (const ktOS::Filename& file : list)
            names.push_back(file.fileName().asUTF8());
        return names;
    }
    // Reads the disk directly, without the managers, to show what a call really left behind.
    static std::vector<std::string> filesIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no fixed order, so they are sorted to compare
        // equal to a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Tests set reads to 0 just before the step they measure; the count then covers that step
    // alone.
    SizeFileService service;
    fs::path base;
    std::unique_ptr<ScratchBrushFolders> folders;
};

} // namespace

TEST_F(BrushArtFiles, IconsComeFromTheFirstFolderHoldingThemAndAreCached) {
    TpBrushPresetIconManager& icons = *folders;
    // Sample.png lies only in the installed folder, the last one searched, so its width of 40
    // shows that the search goes all the way through.
    SizeFileService::write(folders->dir("installedIcons") / "Sample.png", 40, 40);
    SizeFileService::write(folders->dir("installedIcons") / "Tex.png", 40, 40);
    // Tex.png exists in all three folders as 40, 72 and 80 wide. The expected 80 puts the user's
    // folder first, and Mid.png, 36 against 40, puts the texture folder ahead of the installed
    // one.
    SizeFileService::write(folders->dir("textureIcons") / "Tex.png", 72, 72);
    SizeFileService::write(folders->dir("userIcons") / "Tex.png", 80, 80);
    SizeFileService::write(folders->dir("textureIcons") / "Mid.png", 36, 36);
    SizeFileService::write(folders->dir("installedIcons") / "Mid.png", 40, 40);
    SizeFileService::write(folders->dir("installedIcons") / "Big.png", 64, 64);
    // A file of a resource's name is never looked for in the folders.
    SizeFileService::write(folders->dir("userIcons") / "PALETTE_x.png", 40, 40);

    struct Case {
        const char16_t* name;
        int width; // -1: no icon
    };
    // The last two names do exist as files in or below the scratch tree, yet give no icon: one has
    // the prefix of a resource, the other climbs out of its folder and back in.
    const Case cases[] = {{u"Sample.png", 40},    {u"Tex.png", 80},
                          {u"Mid.png", 36},       {u"Big.png", -1},
                          {u"Gone.png", -1},      {u"", -1},
                          {u"PALETTE_x.png", -1}, {u"../userIcons/Tex.png", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        EXPECT_EQ(SizeFileService::widthOf(icons.loadIcon(IString(c.name))), c.width);
        // hasIcon has to agree with loadIcon for every case, including the file that is present
        // but has the wrong size.
        EXPECT_EQ(icons.hasIcon(IString(c.name)), c.width > 0);
    }

    // The 64 x 64 file is found, but it is not an icon.
    IString path;
    EXPECT_TRUE(icons.findIconFile(IString(u"Big.png"), path));

    // A second load is answered from the cache; a missing icon is looked
    // for again.
    service.reads = 0;
    // With the user's file gone, a new search would find the 72 wide file of the texture folder.
    // Getting 80 with no reads therefore proves that the cache answered.
    fs::remove(folders->dir("userIcons") / "Tex.png");
    EXPECT_EQ(SizeFileService::widthOf(icons.loadIcon(IString(u"Tex.png"))), 80);
    EXPECT_EQ(service.reads, 0);
    EXPECT_FALSE(icons.loadIcon(IString(u"tex.png"))); // the cache counts letter case
    // Gone.png was asked for in the table above and not found. If that miss had been remembered,
    // the new file would stay invisible.
    SizeFileService::write(folders->dir("userIcons") / "Gone.png", 40, 40);
    EXPECT_EQ(SizeFileService::widthOf(icons.loadIcon(IString(u"Gone.png"))), 40);
}

TEST_F(BrushArtFiles, AllThreeStatesMakeAnIcon) {
    TpBrushPresetIconManager& icons = *folders;
    // B has no B_press.png, so it fails by exactly one state while A is complete.
    for (const char* state : {"A.png", "A_over.png", "A_press.png", "B.png", "B_over.png"})
        SizeFileService::write(folders->dir("installedIcons") / state, 40, 40);
    EXPECT_TRUE(icons.hasAllIconStates(IString(u"A")));
    EXPECT_FALSE(icons.hasAllIconStates(IString(u"B")));
    EXPECT_FALSE(icons.hasAllIconStates(IString()));
}

TEST_F(BrushArtFiles, ListingKeepsOneEntryPerIcon) {
    TpBrushPresetIconManager& icons = *folders;
    for (const char* file : {"b.png", "a.PNG", "c.tif", "palette_pen.png", "Palette_X.png",
                             "d@2x.png", "d.png", "d_over.png", "d_PRESS.png", "e_Over.png"})
        SizeFileService::write(folders->dir("installedIcons") / file, 40, 40);
    std::vector<ktOS::Filename> list;
    ASSERT_TRUE(icons.listInstalledIcons(list));
    // The files were written with b before a, so the result is sorted. The upper-case extension of
    // a.PNG is accepted and kept as it is on disk.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"a.PNG", "b.png", "d.png"}));

    // Makes the folder lookup fail. The list still holds the three names from the call before, so
    // the check below shows that a failed call empties it.
    folders->unavailable = "installedIcons";
    EXPECT_FALSE(icons.listInstalledIcons(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(BrushArtFiles, AnEmptyUserFolderGetsTheSample) {
    TpBrushPresetIconManager& icons = *folders;
    for (const char* state : {"Sample.png", "Sample_over.png", "Sample_press.png"})
        SizeFileService::write(folders->dir("installedIcons") / state, 40, 40);
    std::vector<ktOS::Filename> list;
    // With false the empty folder is only reported; the call succeeds and copies nothing.
    ASSERT_TRUE(icons.listUserIcons(list, false));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(icons.listUserIcons(list, true));
    // All three state files are copied, but the listing shows one entry because the _over and
    // _press files count as states of the same icon.
    EXPECT_EQ(namesOf(list), std::vector<std::string>{"Sample.png"});
    EXPECT_EQ(filesIn(folders->dir("userIcons")),
              (std::vector<std::string>{"Sample.png", "Sample_over.png", "Sample_press.png"}));

    // Copying again keeps the user's files (they may have been edited).
    SizeFileService::write(folders->dir("userIcons") / "Sample.png", 80, 80);
    EXPECT_TRUE(icons.copyInstalledIcons(IString(u"Sample")));
    // The edited file is 80 wide and the installed one 40, so 80 means the copy skipped a file
    // that was already there. The icon was not loaded earlier in this test, so the cache can't
    // hide an overwrite.
    EXPECT_EQ(SizeFileService::widthOf(icons.loadIcon(IString(u"Sample.png"))), 80);
    // A name without installed files and a name with a folder part both fail, the second even
    // though Sample.png exists.
    EXPECT_FALSE(icons.copyInstalledIcons(IString(u"Missing")));
    EXPECT_FALSE(icons.copyInstalledIcons(IString(u"../Sample")));
}

TEST_F(BrushArtFiles, TextureIconsAreSavedAndDeletedInTheirFolder) {
    TpBrushPresetIconManager& icons = *folders;
    ilImageRef image(
        new ilDKMemoryImg(ilSize(40, 40, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // The image is 40 x 40 because the texture icon has to be a size that is accepted as an icon.
    EXPECT_TRUE(icons.saveTextureIcon(image.get(), IString(u"web.png")));
    EXPECT_EQ(service.lastFormat, "PNG");
    // A null image, an empty name and a name that leaves the folder are each refused with a false
    // result, not a crash.
    EXPECT_FALSE(icons.saveTextureIcon(nullptr, IString(u"web.png")));
    EXPECT_FALSE(icons.saveTextureIcon(image.get(), IString()));
    EXPECT_FALSE(icons.saveTextureIcon(image.get(), IString(u"../web.png")));

    // Together with the web.png saved above, this makes six files that belong to web: the normal,
    // over and press states, each also in the _MM form. other.png is there to show that unrelated
    // files stay.
    for (const char* file : {"web_over.png", "web_press.png", "web_MM.png", "web_MM_over.png",
                             "web_MM_press.png", "other.png"})
        SizeFileService::write(folders->dir("textureIcons") / file, 40, 40);
    SizeFileService::write(folders->dir("userIcons") / "web.png", 40, 40);
    // Only the base name counts: the folder and the .tif ending are dropped, so the texture's full
    // path is enough to find its icons.
    EXPECT_TRUE(icons.deleteTextureIcons(IString(u"/somewhere/web.tif")));
    EXPECT_EQ(filesIn(folders->dir("textureIcons")), std::vector<std::string>{"other.png"});
    // The same file name in the user's folder must survive, since the delete is limited to the
    // texture icon folder.
    EXPECT_TRUE(fs::exists(folders->dir("userIcons") / "web.png"));
    EXPECT_FALSE(icons.deleteTextureIcons(IString()));
}

TEST_F(BrushArtFiles, AFailedIconWriteIsReported) {
    TpBrushPresetIconManager& icons = *folders;
    ilImageRef image(
        new ilDKMemoryImg(ilSize(40, 40, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // Without its folder the file can't be created, which is a simple way to make the write itself
    // fail while image and name are good.
    fs::remove_all(folders->dir("textureIcons"));
    EXPECT_FALSE(icons.saveTextureIcon(image.get(), IString(u"web.png")));
}

TEST_F(BrushArtFiles, InstalledTexturesWinAndAreNeverWritten) {
    TpCustomBrushManager& textures = *folders;
    // The search order is the reverse of that for icons: the installed 16 wide file wins over the
    // user's 32 wide one.
    SizeFileService::write(folders->dir("installedTextures") / "Web.tif", 16, 16);
    SizeFileService::write(folders->dir("userTextures") / "Web.tif", 32, 32);
    EXPECT_EQ(SizeFileService::widthOf(textures.loadTexture(IString(u"Web.tif"))), 16);

    // A new name lands in the user's folder and loads from there.
    ilImageRef image(
        new ilDKMemoryImg(ilSize(24, 24, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_TRUE(textures.saveTexture(image.get(), IString(u"Mine.tif")));
    EXPECT_EQ(service.lastFormat, "TIFF");
    EXPECT_TRUE(fs::exists(folders->dir("userTextures") / "Mine.tif"));
    EXPECT_EQ(SizeFileService::widthOf(textures.loadTexture(IString(u"Mine.tif"))), 24);

    // An installed name is saved beside, not over, the installation's file.
    EXPECT_TRUE(textures.saveTexture(image.get(), IString(u"Web.tif")));
    // The file's text is its size, so "16 16" shows that the save of the 24 x 24 image did not
    // touch it.
    EXPECT_EQ(ShellServicesTest::readFile(folders->dir("installedTextures") / "Web.tif"), "16 16");

    // Deleting an installed name leaves the installed file.
    textures.deleteTexture(IString(u"Web.tif"));
    EXPECT_TRUE(fs::exists(folders->dir("installedTextures") / "Web.tif"));
    // The user's file of the same name, which the save above wrote, is the one that the delete
    // removes.
    EXPECT_FALSE(fs::exists(folders->dir("userTextures") / "Web.tif"));

    // An empty name reads nothing.
    service.reads = 0;
    EXPECT_FALSE(textures.loadTexture(IString()));
    EXPECT_EQ(service.reads, 0);

    IString path;
    // Even when nothing is found, the path is filled in with the place in the user's folder where
    // a texture of that name would go.
    EXPECT_FALSE(textures.findTextureFile(IString(u"None.tif"), path));
    EXPECT_EQ(path.asUTF8(), (folders->dir("userTextures") / "None.tif").string());
}

TEST_F(BrushArtFiles, NamesWithFoldersAreMissingTextures) {
    TpCustomBrushManager& textures = *folders;
    // This file lies outside the texture folders but within reach of a relative path, so a name
    // that got through would really find, overwrite or delete it.
    SizeFileService::write(base / "secret.tif", 8, 8);
    SizeFileService::write(folders->dir("userTextures") / "ok.tif", 8, 8);
    const std::string secret = (base / "secret.tif").string();
    // Covers relative climbs, an absolute path, the two dot names and a backslash as separator,
    // which has to be refused on platforms where it is an ordinary character too.
    const IString names[] = {IString(u"../secret.tif"),
                             IString(u"../../secret.tif"),
                             IString(secret.c_str(), ktString::UTF8),
                             IString(u".."),
                             IString(u"."),
                             IString(u"..\\secret.tif")};
    ilImageRef image(
        new ilDKMemoryImg(ilSize(8, 8, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    for (const IString& name : names) {
        SCOPED_TRACE(name.asUTF8());
        IString path;
        EXPECT_FALSE(textures.findTextureFile(name, path));
        EXPECT_FALSE(textures.loadTexture(name));
        EXPECT_FALSE(textures.saveTexture(image.get(), name));
        // The delete gives no result to check here; the file tests after the loop show whether it
        // removed something.
        textures.deleteTexture(name);
        // The name is tried as the source here and as the target in the next call, each time with
        // a good name on the other side, so only the bad one can cause the failure.
        EXPECT_FALSE(TpCustomBrushManager::copyTextureFile(name, IString(u"copy.tif"),
                                                           pathText(folders->dir("userTextures")),
                                                           pathText(folders->dir("userTextures"))));
        EXPECT_FALSE(TpCustomBrushManager::copyTextureFile(IString(u"ok.tif"), name,
                                                           pathText(folders->dir("userTextures")),
                                                           pathText(folders->dir("userTextures"))));
    }
    EXPECT_TRUE(fs::exists(base / "secret.tif"));
    // Also proves that no copy.tif was created by a copy that reported failure.
    EXPECT_EQ(filesIn(folders->dir("userTextures")), std::vector<std::string>{"ok.tif"});
}

TEST_F(BrushArtFiles, TextureCopiesReportTheirFailure) {
    const IString user = pathText(folders->dir("userTextures"));
    const IString installed = pathText(folders->dir("installedTextures"));
    SizeFileService::write(folders->dir("installedTextures") / "Web.tif", 16, 16);
    // The arguments are source name, new name, target folder and source folder, in that order.
    // Swapping the last two would look for Web.tif in the user's folder.
    EXPECT_TRUE(TpCustomBrushManager::copyTextureFile(IString(u"Web.tif"), IString(u"n.tif"), user,
                                                      installed));
    EXPECT_EQ(ShellServicesTest::readFile(folders->dir("userTextures") / "n.tif"), "16 16");
    // First the source is missing, then the target folder; each must be reported as false.
    EXPECT_FALSE(TpCustomBrushManager::copyTextureFile(IString(u"None.tif"), IString(u"m.tif"),
                                                       user, installed));
    EXPECT_FALSE(TpCustomBrushManager::copyTextureFile(
        IString(u"Web.tif"), IString(u"m.tif"), pathText(base / "no-such-folder"), installed));

    // New names are the identifier form and never repeat.
    const IString a = folders->newTextureName(), b = folders->newTextureName();
    // 35 characters of identifier and the 4 of ".tif" make 39.
    EXPECT_EQ(a.length(), 39u);
    EXPECT_EQ(std::string(a.substr(35).asUTF8()), ".tif");
    EXPECT_NE(a, b);
}
