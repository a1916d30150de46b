/*
 * Drives the image size controller through a subclass whose fields take the place of the dialog.
 * Pixel size, document size and resolution are tied together, since pixels equal inches times
 * resolution, so each test enters one of them and checks what happened to the others. With
 * resampling on, a new resolution changes the pixels; with it off, the pixels are fixed and a new
 * document size changes the resolution. Commits correct and report bad values, while typing keeps
 * the last good size.
 */
#include "Application/Editors/TpImageSizeController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::IString;

namespace {

// Keeps what the controller shows; the fields read back what was typed.
class RecordingImageSize : public TpImageSizeController {
public:
    bool runDialog(TpSketchWindowController*) override { return false; }
    void showPixelWidth(float value, int32_t) override { pixelWidth = value; }
    void showPixelHeight(float value, int32_t) override { pixelHeight = value; }
    void readPixelSize(float& w, int32_t& wu, float& h, int32_t& hu) override {
        w = pixelWidth;
        h = pixelHeight;
        wu = pixelWidthUnit;
        hu = pixelHeightUnit;
    }
    void showPixelDimensionsTitle(const IString& text) override { title = text; }
    void showDocumentWidth(float value, int32_t) override { docWidth = value; }
    void showDocumentHeight(float value, int32_t) override { docHeight = value; }
    void readDocumentSize(float& w, int32_t& wu, float& h, int32_t& hu) override {
        w = docWidth;
        h = docHeight;
        wu = documentWidthUnit;
        hu = documentHeightUnit;
    }
    void showResolution(float value, int32_t) override { shownResolution = value; }
    void readResolution(float& value, int32_t& unit) override {
        value = shownResolution;
        unit = resolutionUnit;
    }
    void showKeepProportions(bool on) override { keepBox = on; }
    void showResample(bool on) override { resampleBox = on; }
    // Joins a short field tag, the heading and the text into one string, so a single comparison
    // checks which field was blamed and in what words.
    void record(const char* field, const IString& heading, const IString& text) {
        errors.push_back(std::string(field) + "|" + IString(heading).asUTF8() + "|" +
                         IString(text).asUTF8());
    }
    void showPixelWidthError(const IString& t, const IString& x) override { record("pw", t, x); }
    void showPixelHeightError(const IString& t, const IString& x) override { record("ph", t, x); }
    void showDocumentWidthError(const IString& t, const IString& x) override { record("dw", t, x); }
    void showDocumentHeightError(const IString& t, const IString& x) override {
        record("dh", t, x);
    }
    void showResolutionError(const IString& t, const IString& x) override { record("r", t, x); }

    float pixelWidth = -1, pixelHeight = -1, docWidth = -1, docHeight = -1;
    float shownResolution = -1;
    bool keepBox = false, resampleBox = false;
    IString title;
    std::vector<std::string> errors;
};

// A document of the given pixels at a resolution in pixels per inch,
// opened as the window controller opens it.
void openImage(RecordingImageSize& c, int32_t width, int32_t height, float perInch) {
    c.currentWidth = width;
    c.currentHeight = height;
    c.resolution = perInch;
    c.resolutionUnit = TpImageSizeController::kUnitPixelsPerInch;
    c.originalResolution = perInch;
    c.reset();
}

} // namespace

TEST(TpImageSizeController, ResetFillsEveryGroup) {
    RecordingImageSize c;
    openImage(c, 1000, 500, 100);
    EXPECT_EQ(c.pixelWidth, 1000.0f);
    EXPECT_EQ(c.documentWidthUnit, TpImageSizeController::kUnitInches);
    EXPECT_NEAR(c.docWidth, 10.0f, 1e-4);
    EXPECT_NEAR(c.docHeight, 5.0f, 1e-4);
    EXPECT_EQ(c.shownResolution, 100.0f);
    EXPECT_TRUE(c.keepBox);
    EXPECT_TRUE(c.resampleBox);
    // Only the start of the title is checked; the memory size follows it.
    EXPECT_EQ(std::string(IString(c.title).asUTF8()).rfind("Pixel Dimensions: ", 0), 0u);
    // Nothing changed: OK passes and leaves the size as it was.
    EXPECT_TRUE(c.onOk());
    EXPECT_EQ(c.newWidth, 1000.0f);
    EXPECT_EQ(c.newHeight, 500.0f);
    EXPECT_TRUE(c.errors.empty());
}

// Pixel entries on a 1000 x 500 image, with and without kept proportions.
TEST(TpImageSizeController, PixelEntriesTable) {
    struct Case {
        const char* name;
        bool keep;
        float firstHeight; // committed first when above 0
        int32_t unit;
        float width;
        float expectW, expectH;
        const char* error; // empty: none
    };
    // Kept proportions tie the width's limits to the height. At 2 to 1, a height of 16 needs a
    // width of 32, and the area limit of 40960000 pixels gives the square root of 81920000, about
    // 9051. Without them the other side is fixed, so a height of 2000 allows 40960000 / 2000 =
    // 20480. A width of 20 is accepted although its height, 10 by proportion, is raised to 16.
    const Case cases[] = {
        {"kept twice as wide", true, 0, 0, 2000, 2000, 1000, ""},
        {"kept half by percent", true, 0, 4, 50, 500, 250, ""},
        {"kept height held at its minimum", true, 0, 0, 20, 20, 16, ""},
        {"kept too narrow", true, 0, 0, 10, 16, 16,
         "pw|Invalid Width|A value between 32 pixels and 9051 pixels is required. The nearest "
         "value was substituted."},
        {"free, total against the height", false, 2000, 0, 30000, 20480, 2000,
         "pw|Invalid Width|A value between 16 pixels and 20480 pixels is required. The nearest "
         "value was substituted."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingImageSize c;
        openImage(c, 1000, 500, 100);
        // Set before the height is committed, or that commit would also change the width.
        c.setKeepProportions(k.keep);
        if (k.firstHeight > 0) {
            EXPECT_FALSE(c.pixelHeightCommitted(k.firstHeight));
        }
        c.pixelWidthUnit = k.unit;
        const bool error = c.pixelWidthCommitted(k.width);
        EXPECT_NEAR(c.newWidth, k.expectW, 1e-3);
        EXPECT_NEAR(c.newHeight, k.expectH, 1e-3);
        EXPECT_EQ(error, k.error[0] != 0);
        if (k.error[0] != 0) {
            ASSERT_EQ(c.errors.size(), 1u);
            EXPECT_EQ(c.errors[0], k.error);
        } else {
            EXPECT_TRUE(c.errors.empty());
        }
        // The document size follows the pixels at the same resolution.
        EXPECT_NEAR(c.docWidth, c.newWidth / 100.0f, 1e-3);
    }
}

TEST(TpImageSizeController, TypingKeepsLastGoodSize) {
    RecordingImageSize c;
    openImage(c, 1000, 500, 100);
    c.pixelWidthChanged(3000);
    EXPECT_EQ(c.pixelHeight, 1500.0f);
    c.pixelWidthChanged(5);
    // The 5 is below the smallest side, so width and height both stay as the 3000 left them, and
    // only the title shows that the entry is unusable.
    EXPECT_EQ(c.newWidth, 3000.0f);
    EXPECT_EQ(c.newHeight, 1500.0f);
    EXPECT_EQ(std::string(IString(c.title).asUTF8()), "Pixel Dimensions: --");
    EXPECT_TRUE(c.errors.empty());
}

TEST(TpImageSizeController, ResolutionResamplesWithinSideAndTotalLimits) {
    RecordingImageSize c;
    openImage(c, 1000, 500, 100); // 10 x 5 inches
    // The document size holds still while the pixels follow: 10 inches at 300 per inch are 3000
    // pixels.
    EXPECT_FALSE(c.resolutionCommitted(300));
    EXPECT_NEAR(c.newWidth, 3000.0f, 1e-2);
    EXPECT_NEAR(c.newHeight, 1500.0f, 1e-2);
    EXPECT_NEAR(c.docWidth, 10.0f, 1e-4);

    // 4000 per inch would be 40000 x 20000 pixels: the side limit allows
    // 3000 per inch, but the pixel total only about 905.
    EXPECT_TRUE(c.resolutionCommitted(4000));
    // The page covers 50 square inches, so the limit is the square root of 40960000 / 50, about
    // 905.1. The lower end, 3.2, is where the 5 inch side still has 16 pixels.
    EXPECT_NEAR(c.resolution, 905.0967f, 1e-2);
    // The size is kept as fractions, so the total is checked after rounding to whole pixels: 9051
    // x 4525 = 40955775, just under the limit. The lower bound makes sure the correction did not
    // cut more than it had to.
    const double w = std::floor(c.newWidth + 0.5);
    const double h = std::floor(c.newHeight + 0.5);
    EXPECT_LE(w * h, 40960000.0);
    EXPECT_GT(w * h, 40900000.0);
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].substr(0, 41), "r|Invalid Resolution|A value between 3.2 ");
    EXPECT_NE(c.errors[0].find("905.097 pixels/inch"), std::string::npos) << c.errors[0];
}

// With resampling off, a document width of 10 inches over 1000 pixels can only mean 100 pixels per
// inch, and the height follows as 500 / 100 = 5 inches.
TEST(TpImageSizeController, ResampleOffDocumentSizeSetsResolution) {
    RecordingImageSize c;
    openImage(c, 1000, 500, 72);
    EXPECT_TRUE(c.onOk());
    c.pixelWidthCommitted(2000); // undone by switching resampling off
    c.setResample(false);
    // Switching off restores both the opening pixels and the opening resolution, so the 2000
    // committed before is lost.
    EXPECT_EQ(c.newWidth, 1000.0f);
    EXPECT_EQ(c.resolution, 72.0f);
    EXPECT_TRUE(c.keepBox);
    EXPECT_FALSE(c.documentWidthCommitted(10));
    EXPECT_NEAR(c.resolution, 100.0f, 1e-3);
    EXPECT_EQ(c.newWidth, 1000.0f);
    EXPECT_EQ(c.newHeight, 500.0f);
    EXPECT_NEAR(c.docHeight, 5.0f, 1e-4);
    // A side the resolution range cannot give: corrected, resolution kept.
    EXPECT_TRUE(c.documentWidthCommitted(0.001f));
    EXPECT_NEAR(c.resolution, 100.0f, 1e-3);
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].rfind("dw|Invalid Width|A value between 0.01 inches and ", 0), 0u)
        << c.errors[0];
}

TEST(TpImageSizeController, UnitChanges) {
    RecordingImageSize c;
    openImage(c, 1000, 500, 72);
    c.resolutionUnitChanged(TpImageSizeController::kUnitPixelsPerCm);
    // A unit change converts only the figure shown, here from 72 to about 28.35. The pixels and
    // the document size keep their values.
    EXPECT_NEAR(c.shownResolution, 72.0f / 2.54f, 1e-3);
    EXPECT_NEAR(c.docWidth, 1000.0f / 72.0f, 1e-3); // still inches
    c.documentWidthUnitChanged(TpImageSizeController::kUnitCm);
    EXPECT_EQ(c.documentHeightUnit, TpImageSizeController::kUnitCm);
    EXPECT_NEAR(c.docHeight, 500.0f / 72.0f * 2.54f, 1e-3);
    // As with the canvas size, the width's unit carries the height's with it but not the other way
    // round. The height reads about 17.64 cm and then 176.4 mm.
    c.documentHeightUnitChanged(TpImageSizeController::kUnitMm);
    EXPECT_EQ(c.documentWidthUnit, TpImageSizeController::kUnitCm);
    EXPECT_NEAR(c.docHeight, 500.0f / 72.0f * 25.4f, 1e-2);
    c.pixelWidthUnitChanged(TpImageSizeController::kUnitPercent);
    EXPECT_EQ(c.pixelHeightUnit, TpImageSizeController::kUnitPercent);
    EXPECT_NEAR(c.pixelHeight, 100.0f, 1e-4);
    // The two unit numberings differ by 5 in both conversions checked here: 2 becomes 7, and 6
    // goes back to 1.
    EXPECT_EQ(TpImageSizeController::resolutionUnitToImageSizeUnit(2), 7);
    EXPECT_EQ(TpImageSizeController::imageSizeUnitToResolutionUnit(6), 1);
}
