/*
 * Drives a printer device context from its creation through StartDocW, pages and EndDoc, and
 * checks what comes out: device capabilities, the files in the print folder, and the rendered
 * pixels of a PDF. The fixture points PLAT_PRINT_DIR at a freshly emptied folder and puts the
 * variable back afterwards, so the folder's contents tell what the test itself printed. The print
 * and page set-up dialogs are answered by auto-answer rules in place of a user, and hand the
 * chosen destination on through hDevNames.
 */
#include "Components/Platform/Printing/Printing.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"

#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/tests/PrintingTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using PlatformTestSupport::ScopedEnv;
using namespace PrintingTestSupport;

// A bottom-up 32-bit DIB of one colour.
struct Picture {
    BITMAPINFO info{};
    // Rows of 32-bit pixels are already DWORD-aligned, so width times height entries hold the
    // picture without row padding.
    std::vector<uint32_t> pixels;
    Picture(int width, int height, uint32_t color)
        : pixels(size_t(width) * size_t(height), color) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height is what makes the rows run bottom-up.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
    }
};

// Paper and margins keep the defaults of the structure, which the tests below see as a letter page
// without margins.
PlatPrintDestination pdfFile() {
    PlatPrintDestination d;
    d.name = kPlatPdfFileDestination;
    d.isPdfFile = true;
    return d;
}

class Printing : public testing::Test {
protected:
    // Leftovers of an earlier run have to go first, because the tests count the files in the
    // folder. The folder must also exist before a document starts: printing into a missing one is
    // refused.
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / "printing";
        fs::remove_all(dir);
        fs::create_directories(dir);
        printDir = std::make_unique<ScopedEnv>("PLAT_PRINT_DIR", dir.c_str());
    }
    void TearDown() override {
        printDir.reset();
        fs::remove_all(dir);
    }
    // Counts the direct entries of the folder whatever they are, so a stray temporary file shows
    // up as well as a finished PDF.
    size_t filesInFolder() const {
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
    // Held by pointer so that SetUp can set the variable once the path is known and TearDown can
    // restore it at a chosen moment; ScopedEnv itself cannot be copied or assigned.
    std::unique_ptr<ScopedEnv> printDir;
};

} // namespace

TEST_F(Printing, APageAt300DotsPerInchWithTheDestinationsMargins) {
    // Lengths are in hundredths of a millimetre, so pixels are length * 300 / 2540, rounded: 21000
    // gives 2480, 29700 gives 3508, 500 gives 59, 300 gives 35 and 400 gives 47.
    PlatPrintDestination d = pdfFile();
    d.paperWidth = 21000; // A4
    d.paperLength = 29700;
    d.left = 500; // 5 mm
    d.right = 300;
    d.top = 400;
    d.bottom = 254; // 2.54 mm = 30 pixels
    HDC dc = platCreatePrinterDc(d);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 59);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 47);
    // The printable area is the paper less both margins: 2386 by 3431 pixels.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480 - 59 - 35);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3508 - 47 - 30);
    // QUERYESCSUPPORT answers 0 for an escape that is not supported; here the caller learns that
    // it cannot print in bands.
    int escape = NEXTBAND;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<const char*>(&escape),
                     nullptr),
              0);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Printing, APictureLandsWhereItWasPlaced) {
    HDC dc = platCreatePrinterDc(pdfFile()); // letter, no margins: 2550 x 3300
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc;
    doc.lpszDocName = u"Quillmere: Printing";
    // The print calls report success with a positive number, while SP_ERROR is negative, hence the
    // comparisons with 0.
    EXPECT_GT(StartDocW(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    Picture black(4, 2, 0xFF000000);
    // 300 x 150 device pixels from (600, 900): at 30 dpi (60, 90) to (90, 105).
    EXPECT_EQ(StretchDIBits(dc, 600, 900, 300, 150, 0, 0, 4, 2, black.pixels.data(), &black.info,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));

    // The file takes its name from the document title, colon included, with ".pdf" added.
    const std::string file = (dir / "Quillmere: Printing.pdf").string();
    EXPECT_EQ(platLastPrintedFile(), file);
    EXPECT_EQ(filesInFolder(), 1u); // no temporary file left
    const Page page = render(file, 30);
    // A failed rendering gives a 0 by 0 page, so these checks stop the test before the box is
    // measured. Rendering at 30 dpi divides the device size by ten: 2550 x 3300 becomes 255 x 330.
    ASSERT_EQ(page.width, 255);
    ASSERT_EQ(page.height, 330);
    const Box box = darkBox(page);
    // One pixel of tolerance allows for rounding and smoothing at the edges of the rendered box.
    EXPECT_NEAR(box.left, 60, 1);
    EXPECT_NEAR(box.top, 90, 1);
    EXPECT_NEAR(box.right, 90, 1);
    EXPECT_NEAR(box.bottom, 105, 1);
}

TEST_F(Printing, DocumentsAreNamedAfterTheirTitleWithoutOverwriting) {
    for (int i = 0; i < 2; ++i) {
        HDC dc = platCreatePrinterDc(pdfFile());
        DOCINFOW doc;
        // A title that looks like a path still has to give a file directly in the folder:
        // "../Sketch" becomes "_Sketch.pdf", and the second round gets " (2)" instead of replacing
        // the first.
        doc.lpszDocName = u"../Sketch";
        ASSERT_GT(StartDocW(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    }
    EXPECT_TRUE(fs::exists(dir / "_Sketch.pdf"));
    EXPECT_TRUE(fs::exists(dir / "_Sketch (2).pdf"));
    // An output file of the caller's choosing.
    HDC dc = platCreatePrinterDc(pdfFile());
    DOCINFOW doc;
    const std::u16string output = (dir / "chosen.pdf").u16string();
    doc.lpszOutput = output.c_str();
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(EndDoc(dc), 0); // a page left open is ended
    DeleteDC(dc);
    EXPECT_TRUE(fs::exists(dir / "chosen.pdf"));
}

TEST_F(Printing, AbortedAndFailedDocumentsLeaveNothing) {
    HDC dc = platCreatePrinterDc(pdfFile());
    DOCINFOW doc;
    ASSERT_GT(StartDocW(dc, &doc), 0);
    EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR); // one document at a time
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    // Aborting closes both the page and the document, so ending either afterwards is an error, yet
    // the same context can start a new document.
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // A document still open when the context goes is dropped.
    ASSERT_GT(StartDocW(dc, &doc), 0);
    DeleteDC(dc);
    EXPECT_EQ(filesInFolder(), 0u);

    // No folder to print into.
    ScopedEnv missing("PLAT_PRINT_DIR", (dir / "missing").c_str());
    // The inner ScopedEnv ends with the test body, before TearDown runs, so the variable goes back
    // first to the fixture's folder and then to its value before the test.
    dc = platCreatePrinterDc(pdfFile());
    EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
    DOCINFOW wrongSize;
    wrongSize.cbSize = 20;
    EXPECT_EQ(StartDocW(dc, &wrongSize), SP_ERROR);
    DeleteDC(dc);
    // Not a printer's context.
    EXPECT_EQ(StartDocW(nullptr, &doc), SP_ERROR);
}

TEST_F(Printing, DestinationsEndWithAPdfFile) {
    const std::vector<PlatPrintDestination> list = platPrintDestinations();
    // The list may hold printers of the system before the PDF entry; back() needs at least one
    // element.
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back().isPdfFile);
    EXPECT_EQ(list.back().name, std::u16string(kPlatPdfFileDestination));
    PlatPrintDestination found;
    EXPECT_TRUE(platFindPrintDestination(kPlatPdfFileDestination, &found));
    EXPECT_TRUE(found.isPdfFile);
    EXPECT_FALSE(platFindPrintDestination(u"No Such Printer", &found));
}

TEST_F(Printing, TheDialogsAnswerWithADestinationAndItsContext) {
    static_assert(sizeof(PAGESETUPDLGW) == 128 && sizeof(PRINTDLGW) == 120,
                  "the 64-bit layouts");
    ASSERT_TRUE(platSetAutoAnswerRulesText("printdialog * \"PDF file\"\n"
                                           "pagesetupdialog * cancel\n"));
    PRINTDLGW print;
    print.Flags = PD_RETURNDC;
    ASSERT_TRUE(PrintDlgW(&print));
    ASSERT_NE(print.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(print.hDC, LOGPIXELSX), 300);
    EXPECT_TRUE(DeleteDC(print.hDC));
    PlatPrintDestination chosen;
    ASSERT_TRUE(platDestinationOfDevNames(print.hDevNames, &chosen));
    EXPECT_EQ(chosen.name, std::u16string(kPlatPdfFileDestination));

    // The page set-up starts from that destination; Cancel changes nothing.
    PAGESETUPDLGW setup;
    // Both structures now hold the same handle. It is freed once, through setup, because the page
    // set-up dialog may leave another handle there.
    setup.hDevNames = print.hDevNames;
    setup.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    // The four members are left, top, right and bottom, so the later checks look for 3 on the
    // right and 4 at the bottom.
    setup.rtMargin = RECT{1, 2, 3, 4};
    EXPECT_FALSE(PageSetupDlgW(&setup));
    EXPECT_EQ(setup.hDevNames, print.hDevNames);
    EXPECT_EQ(setup.rtMargin.right, 3);
    ASSERT_TRUE(platSetAutoAnswerRulesText("pagesetupdialog * ok\n"));
    ASSERT_TRUE(PageSetupDlgW(&setup));
    EXPECT_EQ(setup.ptPaperSize.x, 8500); // letter, in thousandths of an inch
    EXPECT_EQ(setup.ptPaperSize.y, 11000);
    EXPECT_EQ(setup.rtMargin.bottom, 4);
    GlobalFree(setup.hDevNames);

    // A wrong size is refused; so is a destination that does not exist.
    PRINTDLGW small;
    small.lStructSize = 66;
    EXPECT_FALSE(PrintDlgW(&small));
    ASSERT_TRUE(platSetAutoAnswerRulesText("printdialog * \"No such printer\"\n"));
    PRINTDLGW none;
    EXPECT_FALSE(PrintDlgW(&none));
    EXPECT_EQ(none.hDevNames, nullptr);
    // Rules stay in force between calls, and those set here are not meant to answer the dialogs of
    // later tests.
    platSetAutoAnswerRules(nullptr);
}
