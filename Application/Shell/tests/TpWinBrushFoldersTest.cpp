/*
 * Checks which folders the brush managers use, in what order icons are searched for and which
 * pictures count as icons. One scratch folder serves as the program's folder and, through
 * XDG_DATA_HOME, as the root of the user's data; tests write small pictures there and load them by
 * name. A manager keeps a path once it has worked it out, so the variable must be set before the
 * manager is first asked. Names with the palette prefix bypass the folders and go to the program's
 * resources.
 */
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Application/Shell/Win32/TpWinCustomBrushManager.h"

#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;
namespace st = ShellServicesTest;

using ShellServicesTest::utf8;

namespace {

class BrushFolders : public testing::Test {
protected:
    void SetUp() override {
        dir = st::scratchFolder("brushfolders");
        data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (dir / "data").c_str());
        // A file is refused at 64 x 64, so a loaded width of 64 can only come from this resource.
        program = std::make_unique<st::StandInProgram>(
            dir, std::map<std::string, std::string>{
                     {"palette_pen.png", st::encodedPicture(64, 64, 0xFF0000FF)}});
    }
    void TearDown() override {
        program.reset();
        data.reset();
        fs::remove_all(dir);
    }
    fs::path userIcons() const {
        return dir / "data" / "Verniq" / "Quillmere Nuvex Edition" / "2.0" / "BrushPresetIcons";
    }
    fs::path textureIcons() const {
        return dir / "data" / "Verniq" / "Quillmere Nuvex Edition" / "2.0" / "BrushTextureIcons";
    }
    fs::path installedIcons() const { return dir / "BrushPresetIcons"; }

    // A null icon gives -1, which matches no expected width, so the comparison fails instead of
    // reading through a null pointer.
    static int widthOf(Gdiplus::Bitmap* icon) { return icon ? int(icon->GetWidth()) : -1; }

    fs::path dir;
    std::unique_ptr<ScopedEnv> data;
    std::unique_ptr<st::StandInProgram> program;
};

} // namespace

TEST_F(BrushFolders, FoldersBesideTheProgramAndUnderTheUsersData) {
    TpWinBrushPresetIconManager icons;
    EXPECT_EQ(utf8(icons.installedIconFolder()), installedIcons().string());
    EXPECT_EQ(utf8(icons.userIconFolder()), userIcons().string());
    EXPECT_EQ(utf8(icons.textureIconFolder()), textureIcons().string());
    EXPECT_TRUE(fs::is_directory(userIcons())); // made when asked for
    EXPECT_TRUE(fs::is_directory(textureIcons()));
    // Asking for the installed folder names it without creating it, unlike the user's folders.
    EXPECT_FALSE(fs::exists(installedIcons()));

    TpWinCustomBrushManager brushes;
    EXPECT_EQ(utf8(brushes.installedTextureFolder()), (dir / "BrushPresetTextures").string());
    const fs::path user = dir / "data" / "Verniq" / "Quillmere Nuvex Edition" / "2.0";
    EXPECT_EQ(utf8(brushes.userTextureFolder()), (user / "BrushTextures").string());
    EXPECT_EQ(utf8(brushes.customBrushFolder()), (user / "CustomBrushes").string());
    EXPECT_TRUE(fs::is_directory(user / "CustomBrushes"));
    brushes.setCustomBrushFolder(IString(u"/somewhere/else"));
    EXPECT_EQ(utf8(brushes.customBrushFolder()), "/somewhere/else");

    // Paths are kept once known.
    ScopedEnv elsewhere("XDG_DATA_HOME", (dir / "other").c_str());
    // The same manager still gives the old path although the variable now names another folder;
    // changing it during a run does not move the icons.
    EXPECT_EQ(utf8(icons.userIconFolder()), userIcons().string());
}

TEST_F(BrushFolders, OnlyTheFourSquareSizesAreIcons) {
    TpWinBrushPresetIconManager icons;
    struct Case {
        int width, height;
        bool accepted;
    };
    // The sides 36, 40, 72 and 80 are accepted only as squares: 40 x 36 and 72 x 80 mix two of
    // them and are refused, so testing width and height separately is not enough.
    const Case cases[] = {{40, 40, true},  {36, 36, true},  {80, 80, true},  {72, 72, true},
                          {64, 64, false}, {40, 36, false}, {72, 80, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string name = "icon" + std::to_string(c.width) + "x" + std::to_string(c.height);
        st::writeFile(installedIcons() / (name + ".png"),
                      st::encodedPicture(c.width, c.height, 0xFF00FF00));
        std::unique_ptr<Gdiplus::Bitmap> icon(
            icons.loadIconPicture(IString(name.c_str(), ktString::UTF8) + u".png"));
        EXPECT_EQ(icon != nullptr, c.accepted);
        // Ties the loader to the static rule, so a size added to only one of them fails here.
        EXPECT_EQ(icon != nullptr, TpBrushPresetIconManager::isAcceptedIconSize(c.width, c.height));
    }
    // Missing and unreadable files, and an empty name.
    st::writeFile(installedIcons() / "broken.png", "not a picture");
    EXPECT_EQ(icons.loadIconPicture(IString(u"broken.png")), nullptr);
    EXPECT_EQ(icons.loadIconPicture(IString(u"missing.png")), nullptr);
    EXPECT_EQ(icons.loadIconPicture(IString()), nullptr);
    EXPECT_EQ(icons.loadIconBitmap(IString(u"missing.png")), nullptr);
    HBITMAP bitmap = icons.loadIconBitmap(IString(u"icon72x72.png"));
    EXPECT_NE(bitmap, nullptr);
    // The bitmap belongs to the caller, who frees the GDI handle with DeleteObject.
    DeleteObject(bitmap);
}

TEST_F(BrushFolders, TheUsersFoldersComeFirst) {
    TpWinBrushPresetIconManager icons;
    // The name is the same in the three folders but the width differs, so it tells which file was
    // read: 40 installed, 72 texture, 80 user. The files are added from last place to first while
    // one manager is kept, so each load must search again and not reuse an earlier result.
    st::writeFile(installedIcons() / "Sample.png", st::encodedPicture(40, 40, 0xFF000000));
    std::unique_ptr<Gdiplus::Bitmap> installed(icons.loadIconPicture(IString(u"Sample.png")));
    EXPECT_EQ(widthOf(installed.get()), 40);

    st::writeFile(textureIcons() / "Sample.png", st::encodedPicture(72, 72, 0xFF000000));
    std::unique_ptr<Gdiplus::Bitmap> texture(icons.loadIconPicture(IString(u"Sample.png")));
    EXPECT_EQ(widthOf(texture.get()), 72);

    st::writeFile(userIcons() / "Sample.png", st::encodedPicture(80, 80, 0xFF000000));
    std::unique_ptr<Gdiplus::Bitmap> user(icons.loadIconPicture(IString(u"Sample.png")));
    EXPECT_EQ(widthOf(user.get()), 80);

    IString path;
    EXPECT_TRUE(icons.findIconFile(IString(u"Sample.png"), path));
    EXPECT_EQ(utf8(path), (userIcons() / "Sample.png").string());
    // A failed search still overwrites `path`, with the installed folder's path for the name.
    // Callers must go by the return value and not by whether `path` is empty.
    EXPECT_FALSE(icons.findIconFile(IString(u"None.png"), path));
    EXPECT_EQ(utf8(path), (installedIcons() / "None.png").string());
}

TEST_F(BrushFolders, PaletteNamesComeOnlyFromTheProgramsPictures) {
    TpWinBrushPresetIconManager icons;
    // A file of that name in the user's folder is never read.
    st::writeFile(userIcons() / "palette_pen.png", st::encodedPicture(40, 40, 0xFF000000));
    // With an accepted size and in the first folder searched, this picture would load under an
    // ordinary name. The program has no such resource, and the search does not fall back to files.
    st::writeFile(userIcons() / "Palette_Brush.png", st::encodedPicture(40, 40, 0xFF000000));
    std::unique_ptr<Gdiplus::Bitmap> pen(icons.loadIconPicture(IString(u"palette_pen.png")));
    EXPECT_EQ(widthOf(pen.get()), 64); // the resource, with no size test
    EXPECT_EQ(icons.loadIconPicture(IString(u"Palette_Brush.png")), nullptr);
    // The prefix is compared without regard to case and includes the underscore: PALETTE_x
    // matches, palette does not.
    EXPECT_TRUE(TpBrushPresetIconManager::isResourceIconName(IString(u"PALETTE_x")));
    EXPECT_FALSE(TpBrushPresetIconManager::isResourceIconName(IString(u"palette")));
}

TEST_F(BrushFolders, TheInstancesArePublished) {
    // The Windows class is asked first and the base class after it; both must give one object,
    // since code that knows only the base class reaches the Windows version that way.
    TpWinBrushPresetIconManager* icons = TpWinBrushPresetIconManager::instance();
    EXPECT_EQ(TpBrushPresetIconManager::instance(), icons);
    EXPECT_EQ(TpWinBrushPresetIconManager::instance(), icons);
    TpWinCustomBrushManager* brushes = TpWinCustomBrushManager::instance();
    EXPECT_EQ(TpCustomBrushManager::instance(), brushes);
}
