#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/Win32/TpWinPrintManager.h"

#include "Application/Shell/tests/ShellTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/tests/PrintingTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>

using PlatformTestSupport::ScopedEnv;
using namespace PrintingTestSupport;
namespace fs = std::filesystem;

namespace {

// An opaque black picture.
ilImageRef blackPicture(int width, int height) {
    ilImageRef image(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    const unsigned char black[4] = {0, 0, 0, 255};
    image->fillRegion(0, 0, 0, width, height, 1, black, nullptr, nullptr);
    return image;
}

// Printing into "PDF file" (letter paper without margins: 2550 x 3300
// device pixels), read back at 30 dots per inch.
class WinPrintManager : public ShellTestSupport::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir_ = fs::path(testing::TempDir()) / "printmanager";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        printDir_ = std::make_unique<ScopedEnv>("PLAT_PRINT_DIR", dir_.c_str());
    }
    void TearDown() override {
        printDir_.reset();
        fs::remove_all(dir_);
        ShellTest::TearDown();
    }
    Box printed() {
        const Page page = render((dir_ / "Quillmere: Printing.pdf").string(), 30);
        EXPECT_EQ(page.width, 255);
        EXPECT_EQ(page.height, 330);
        fs::remove(dir_ / "Quillmere: Printing.pdf");
        return darkBox(page);
    }
    size_t files() const {
        return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
    std::unique_ptr<ScopedEnv> printDir_;
};

} // namespace

TEST(TpWinPrintManagerPlacement, FullWidthOrFullHeightAndCentred) {
    const RECT wide = TpWinPrintManager::placement(400, 100, 2550, 3300, 300, 300);
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(wide.right, 2550);
    EXPECT_EQ(wide.top, (3300 - 637) / 2);
    EXPECT_EQ(wide.bottom - wide.top, 637);
    const RECT tall = TpWinPrintManager::placement(100, 400, 2550, 3300, 300, 300);
    EXPECT_EQ(tall.top, 0);
    EXPECT_EQ(tall.bottom, 3300);
    EXPECT_EQ(tall.right - tall.left, 825);
    EXPECT_EQ(tall.left, (2550 - 825) / 2);
    // Pixels that are not square on the printer keep the picture's shape.
    const RECT stretched = TpWinPrintManager::placement(100, 100, 1000, 2000, 100, 200);
    EXPECT_EQ(stretched.bottom - stretched.top, 2000);
    EXPECT_EQ(stretched.right - stretched.left, 1000);
}

TEST_F(WinPrintManager, TallAndWidePicturesAreCentredOnThePage) {
    ASSERT_TRUE(platSetAutoAnswerRulesText("printdialog * \"PDF file\"\n"));
    TpWinPrintManager manager;
    ilImageRef tall = blackPicture(10, 40);
    manager.print(tall.get());
    Box box = printed();
    EXPECT_NEAR(box.left, 86, 1);
    EXPECT_NEAR(box.right, 169, 1);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 330);

    ilImageRef wide = blackPicture(40, 10);
    manager.print(wide.get());
    box = printed();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 255);
    EXPECT_NEAR(box.top, 133, 1);
    EXPECT_NEAR(box.bottom, 197, 1);
    EXPECT_FALSE(ShellTestSupport::autoAnswerLogMentions("Unable to print"));
}

TEST_F(WinPrintManager, ATransparentBackgroundPrintsAsPaperAndOnlyThePaintShows) {
    ASSERT_TRUE(platSetAutoAnswerRulesText("printdialog * \"PDF file\"\n"));
    // A transparent 40 x 40 picture (premultiplied zeros) with an opaque
    // black square of 10 x 10 in its middle; it fills the page's width.
    ilImageRef picture(
        new ilDKMemoryImg(ilSize(40, 40, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    const unsigned char clear[4] = {0, 0, 0, 0};
    const unsigned char black[4] = {0, 0, 0, 255};
    picture->fillRegion(0, 0, 0, 40, 40, 1, clear, nullptr, nullptr);
    picture->fillRegion(15, 15, 0, 10, 10, 1, black, nullptr, nullptr);
    TpWinPrintManager manager;
    manager.print(picture.get());
    const Box box = printed();
    // 255 page pixels for 40 picture pixels: the square spans 15-25 of
    // them, across and down from the placement's top at (330 - 255) / 2.
    // The page's smoothing of the scaled picture moves its edges by less
    // than a picture pixel (6 page pixels); a black background would fill
    // the whole placement.
    EXPECT_NEAR(box.left, 96, 4);
    EXPECT_NEAR(box.right, 159, 4);
    EXPECT_NEAR(box.top, 37 + 96, 4);
    EXPECT_NEAR(box.bottom, 37 + 159, 4);
    EXPECT_FALSE(ShellTestSupport::autoAnswerLogMentions("Unable to print"));
}

TEST_F(WinPrintManager, PageSetupOpensWithHalfInchMarginsThatPrintingThenUses) {
    ASSERT_TRUE(platSetAutoAnswerRulesText("pagesetupdialog * margins:1000,1000,1000,1000\n"
                                           "printdialog * \"PDF file\"\n"));
    TpWinPrintManager manager;
    // Printing before any page set-up uses no margins.
    ilImageRef wide = blackPicture(40, 10);
    manager.print(wide.get());
    Box box = printed();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 255);

    manager.pageSetup();
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("(margins 500,500,500,500)"));
    EXPECT_EQ(manager.margins().left, 1000);
    EXPECT_EQ(manager.margins().bottom, 1000);
    manager.pageSetup();
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("(margins 1000,1000,1000,1000)"));
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("print dialog on \"PDF file\""));

    // One inch on every side: 1950 x 2700 from (300, 300).
    manager.print(wide.get());
    box = printed();
    EXPECT_NEAR(box.left, 30, 1);
    EXPECT_NEAR(box.right, 225, 1);
    EXPECT_NEAR(box.top, 30 + (2700 - 487) / 2 / 10, 1);
    EXPECT_NEAR(box.bottom, 30 + (2700 - 487) / 2 / 10 + 49, 1);
}

TEST_F(WinPrintManager, ACancelledPrintIsSilent) {
    TpWinPrintManager manager; // no rule: the dialogs answer Cancel
    ilImageRef picture = blackPicture(8, 8);
    manager.print(picture.get());
    manager.pageSetup();
    EXPECT_EQ(manager.margins().left, 0);
    EXPECT_EQ(files(), 0u);
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("print dialog"));
    EXPECT_FALSE(ShellTestSupport::autoAnswerLogMentions("messagebox"));
    EXPECT_FALSE(ShellTestSupport::autoAnswerLogMentions("message box"));
    manager.print(nullptr); // nothing at all
}

TEST_F(WinPrintManager, AFailedPrintIsReported) {
    ASSERT_TRUE(platSetAutoAnswerRulesText("printdialog * \"PDF file\"\n"));
    // The folder of "PDF file" documents is a file: no document can be made.
    const fs::path notAFolder = dir_ / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    ScopedEnv blocked("PLAT_PRINT_DIR", notAFolder.c_str());
    TpWinPrintManager manager;
    ilImageRef picture = blackPicture(8, 8);
    manager.print(picture.get());
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("Unable to print the image"));
}
