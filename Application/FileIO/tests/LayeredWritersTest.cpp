// What every layered writer promises: a save that fails (a full disk) or
// is cancelled leaves the old file byte for byte and no temporary file.
#include "Application/FileIO/ktKdmFormat.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"

#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <limits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

using Writer = bool (*)(const ktLayeredDocument&, const ktString::IString&, ktUtil::TaskProgress*,
                        ktString::CString&);

// Gives the PSD writer the exact `Writer` signature, so that its address can stand in the table
// below beside the other two.
bool writePsd(const ktLayeredDocument& d, const ktString::IString& path,
              ktUtil::TaskProgress* progress, ktString::CString& error) {
    return ktPsd::write(d, path, progress, error);
}

// Every test in this file loops over this table, so a writer added here is held to all of the
// promises at once. The name only labels failures through SCOPED_TRACE.
const struct {
    const char* name;
    Writer write;
} kWriters[] = {
    {"layered TIFF", &ktLayeredTiff::write},
    {"KDM", &ktKdm::write},
    {"PSD", &writePsd},
};

/// A document far larger than 16 KiB on disk.
ktLayeredDocument bigDocument() {
    ktLayeredDocument d = richDocument();
    // Grey layers and the empty one keep their images. Each replaced layer holds 300 * 200 * 4 =
    // 240000 bytes of pixels before compression.
    for (ktDocumentLayer& layer : d.layers)
        if (!layer.image.isEmpty() && layer.image.channels == 4)
            layer.image = patternImage(300, 200, 5);
    return d;
}

// The valid file that a failing save must not disturb, and the base that the refusal tests alter.
// Those tests index `layers[0]`, so at least one layer must stay here.
ktLayeredDocument smallDocument() {
    ktLayeredDocument d;
    d.width = 4;
    d.height = 4;
    ktDocumentLayer layer;
    layer.name = "only";
    layer.image = patternImage(2, 2, 3);
    d.layers = {layer};
    d.currentLayer = 0;
    return d;
}

} // namespace

TEST(LayeredWriters, AFullDiskLeavesTheOldFileAndNoTemporary) {
    // Built once, before any fork, so the child has nothing to do but write.
    const ktLayeredDocument big = bigDocument();
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder folder("writers_fulldisk");
        const std::string path = folder.file("doc");
        ktString::CString error;
        ASSERT_TRUE(w.write(smallDocument(), u8(path), nullptr, error)) << error.asChar();
        const std::vector<uint8_t> before = readFile(path);

        // The size limit and the ignored signal belong to a whole process, and without privileges
        // a lowered hard limit cannot be raised again. Setting them in a child keeps the test
        // process able to write for the next writer.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it
            // lets that write fail with an error instead, which the writer has to report as it
            // would a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ktString::CString why;
            const bool ok = w.write(big, u8(path), nullptr, why);
            // Assertions made in the child would not reach the parent, so the outcome travels as
            // the exit status: 0 only if the save failed and gave a reason. `_Exit` skips the exit
            // handlers and static destructors copied from the test process.
            std::_Exit(!ok && !why.isEmpty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal, as in a crash, has no exit status to read, so this comes
        // before WEXITSTATUS.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report the full disk";
        EXPECT_EQ(readFile(path), before);
        // A temporary file left behind would show as a second entry, whatever its name.
        EXPECT_EQ(folder.list(), std::vector<std::string>{"doc"});
    }
}

TEST(LayeredWriters, ACancelledSaveLeavesTheOldFileAndNoTemporary) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder folder("writers_cancel");
        const std::string path = folder.file("doc");
        ktString::CString error;
        ASSERT_TRUE(w.write(smallDocument(), u8(path), nullptr, error)) << error.asChar();
        const std::vector<uint8_t> before = readFile(path);

        ktUtil::TaskProgress progress;
        // Cancelled before the save begins, so the result does not depend on timing: the writer
        // meets the request at its first check.
        progress.cancel();
        EXPECT_FALSE(w.write(richDocument(), u8(path), &progress, error));
        EXPECT_STREQ(error.asChar(), "cancelled");
        EXPECT_EQ(progress.state(), 2);
        // Even a cancelled save must have set its range, here the 48 x 32 canvas and the layer
        // count, before it returns.
        EXPECT_EQ(progress.range(),
                  ktUtil::ProgressRange(48, 32, int32_t(richDocument().layers.size())));
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(folder.list(), std::vector<std::string>{"doc"});
    }
}

TEST(LayeredWriters, ProgressAdvancesToTheEndAndEndsInState0) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempFolder folder("writers_progress");
        ktUtil::TaskProgress progress;
        ktString::CString error;
        ASSERT_TRUE(w.write(richDocument(), u8(folder.file("doc")), &progress, error));
        EXPECT_TRUE(progress.hasRange());
        EXPECT_EQ(progress.value(), 1.0f);
        EXPECT_EQ(progress.state(), 0);
    }
}

TEST(LayeredWriters, TextsLongerThanTheReadersTakeAreRefusedBeforeWriting) {
    struct Case {
        const char* what;
        // The longest length still accepted; `lengthen` sets one text of the document to the given
        // number of characters.
        size_t limit;
        void (*lengthen)(ktLayeredDocument&, size_t);
    };
    const Case cases[] = {
        {"stack note", size_t(1) << 20,
         [](ktLayeredDocument& d, size_t n) { d.note = std::string(n, 'n').c_str(); }},
        {"layer note", size_t(1) << 20,
         [](ktLayeredDocument& d, size_t n) { d.layers[0].note = std::string(n, 'l').c_str(); }},
        {"metadata text", size_t(1) << 16,
         [](ktLayeredDocument& d, size_t n) { d.info.artist = std::string(n, 'a').c_str(); }},
    };
    for (const auto& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            TempFolder folder("writers_texts");
            const std::string path = folder.file("doc");
            ktString::CString error;
            ASSERT_TRUE(w.write(smallDocument(), u8(path), nullptr, error)) << error.asChar();
            const std::vector<uint8_t> before = readFile(path);
            ktLayeredDocument longer = smallDocument();
            // One past the limit is the shortest text that must be refused: 1048577 characters for
            // the notes, 65537 for the metadata text.
            c.lengthen(longer, c.limit + 1);
            EXPECT_FALSE(w.write(longer, u8(path), nullptr, error));
            EXPECT_NE(std::string(error.asChar()).find("too long"), std::string::npos)
                << error.asChar();
            EXPECT_EQ(readFile(path), before);

            // At the limit the file is written.
            ktLayeredDocument atLimit = smallDocument();
            // This save replaces the file at `path`, so it has to come after the comparison with
            // `before`.
            c.lengthen(atLimit, c.limit);
            EXPECT_TRUE(w.write(atLimit, u8(path), nullptr, error)) << error.asChar();
        }
    }
}

// A layer's place is kept in 32-bit fields and read back only within the
// stack's reach: a place beyond either is refused before anything is
// written, and the edge of reach is written and read back.
TEST(LayeredWriters, LayersPlacedBeyondReachAreRefusedBeforeWriting) {
    // NaN compares false with every number, so a check that only asks whether an offset is greater
    // than the limit would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float offsetX, offsetY;
        int32_t imageX;
        bool written;
    };
    // What counts is where the pixels land, offset and image position together. In the last case
    // the offset takes back all but 10 of the image's x, so the layer lies at x = 10 and is
    // written. With x at INT32_MAX - 1, the right edge of the 2-pixel image would be 2147483648,
    // one more than an int32_t holds.
    const Case cases[] = {
        {"at the edge of reach", kDocumentFarthestOffset, -kDocumentFarthestOffset, 0, true},
        {"twice the reach", 2 * kDocumentFarthestOffset, 0, 0, false},
        {"below the reach", 0, -2 * kDocumentFarthestOffset, 0, false},
        {"no number", nan, 0, 0, false},
        {"infinitely far", 0, -inf, 0, false},
        {"pixels far along the layer", 0, 0, INT32_MAX - 1, false},
        {"pixels brought back by the offset", -kDocumentFarthestOffset, 0,
         int32_t(kDocumentFarthestOffset) + 10, true},
    };
    for (const auto& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            TempFolder folder("writers_reach");
            const std::string path = folder.file("doc");
            ktString::CString error;
            ASSERT_TRUE(w.write(smallDocument(), u8(path), nullptr, error)) << error.asChar();
            const std::vector<uint8_t> before = readFile(path);
            ktLayeredDocument far = smallDocument();
            far.layers[0].offsetX = c.offsetX;
            far.layers[0].offsetY = c.offsetY;
            far.layers[0].image.x = c.imageX;
            EXPECT_EQ(w.write(far, u8(path), nullptr, error), c.written) << error.asChar();
            // An accepted save has replaced the old file, so the message and the old bytes are
            // compared for refused cases only.
            if (!c.written) {
                EXPECT_NE(std::string(error.asChar()).find("too far"), std::string::npos)
                    << error.asChar();
                EXPECT_EQ(readFile(path), before);
            }
        }
    }
}
