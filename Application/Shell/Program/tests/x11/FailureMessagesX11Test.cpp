// What a painter is told when the program cannot do what was asked, in the
// running program on a real X server: a pen recording that cannot be read,
// a picture larger than the program takes, and What's New without a web
// browser each bring a message box that says so, and the picture that was
// open stays in the window, pixel for pixel.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace failuremessages {

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, uInt(out.size() - typeAt));
    putBigEndian(out, uint32_t(crc));
}

// An opaque RGB PNG whose left half is one colour and right half another
// (0xRRGGBB). The rows are deflated one by one, so a picture far larger
// than memory would hold costs only its compressed bytes.
bool writeTwoColourPng(const std::string& path, uint32_t width, uint32_t height, uint32_t left,
                       uint32_t right) {
    std::vector<uint8_t> row(1 + size_t(width) * 3);
    row[0] = 0; // no filter
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t c = x < width / 2 ? left : right;
        row[1 + x * 3] = uint8_t(c >> 16);
        row[2 + x * 3] = uint8_t(c >> 8);
        row[3 + x * 3] = uint8_t(c);
    }
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK)
        return false;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            if (deflate(&z, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                deflateEnd(&z);
                return false;
            }
            packed.insert(packed.end(), buffer.data(),
                          buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

std::u16string windowText(HWND window) {
    char16_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL collectText(HWND child, LPARAM into) {
    *reinterpret_cast<std::string*>(into) += platToUtf8(windowText(child).c_str()) + "\n";
    return TRUE;
}

// The words of the last message box shown, and the box closed with OK.
std::string gShown;

void readAndCloseMessageBox(HWND box, uint32_t) {
    std::string words = platToUtf8(windowText(box).c_str()) + "\n";
    EnumChildWindows(box, &collectText, reinterpret_cast<LPARAM>(&words));
    // Other modal windows (a progress dialog of a long open) are left to
    // run; only a box that has something to tell is read.
    if (words.find("Couldn't") == std::string::npos)
        return;
    gShown = words;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

} // namespace failuremessages

TEST(FailureMessagesX11Session, RefusalsSayWhyAndKeepThePicture) {
    using namespace failuremessages;
    if (!std::getenv("FAILURE_MESSAGES_SESSION"))
        GTEST_SKIP() << "only as the session of the failure messages test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtell"));
    const std::string& folder = program.folder();
    const std::string kept = folder + "/kept.png";
    ASSERT_TRUE(writeTwoColourPng(kept, 240, 160, 0xC03020, 0x2050B0));
    ASSERT_TRUE(writeText(folder + "/broken.wac",
                          "<ink xmlns=\"http://www.w3.org/2003/InkML\"><trace>10 10, 20 2"));
    ASSERT_TRUE(writeText(folder + "/broken.wpi", "no pen recording, only words\n"));
    ASSERT_TRUE(writeTwoColourPng(folder + "/huge.png", 8000, 8000, 0x808080, 0x404040));
    const std::string noBrowser = folder + "/no-browser";
    std::filesystem::create_directory(noBrowser);
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(frame.left + 3, frame.bottom - 3);
        auto titleNamesKept = [&] {
            return platToUtf8(windowText(window).c_str()).find("kept.png") != std::string::npos;
        };
        platSetFileDialogRulesText("openfile * " + kept + "\n");
        programX11::pressChord({VK_CONTROL, 'O'});
        ASSERT_TRUE(programX11::settleProgramUntil(titleNamesKept, 20.0));
        programX11::settleProgram(10);
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);
        programX11::WindowPixels now;

        const struct {
            const char* file;
            std::vector<std::string> said;
        } refusals[] = {
            {"broken.wac", {"Couldn't open the file", "broken.wac"}},
            {"broken.wpi", {"Couldn't open the file", "broken.wpi"}},
            {"huge.png", {"huge.png", "8000 x 8000", "larger than the limit", "30000", "40960000"}},
        };
        platSetDialogIdleHook(&readAndCloseMessageBox);
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(refusal.file);
            gShown.clear();
            platSetFileDialogRulesText("openfile * " + folder + "/" + refusal.file + "\n");
            programX11::pressChord({VK_CONTROL, 'O'});
            EXPECT_TRUE(programX11::settleProgramUntil([] { return !gShown.empty(); }, 120.0))
                << "nothing was said";
            for (const std::string& words : refusal.said)
                EXPECT_NE(gShown.find(words), std::string::npos) << words << " in: " << gShown;
            EXPECT_TRUE(titleNamesKept()) << platToUtf8(windowText(window).c_str());
            const bool unchanged = programX11::settleProgramUntil(
                [&] {
                    now = programX11::displayedPixelsOf(window);
                    return programX11::sameRgb(now, before);
                },
                10.0);
            EXPECT_TRUE(unchanged) << "the picture in the window changed";
        }

        // Help > What's New with no program on the search path to start a
        // browser with.
        gShown.clear();
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", noBrowser.c_str(), 1);
        EXPECT_TRUE(programX11::chooseMenuItem(window, u"&Help", u"&What's New"));
        EXPECT_TRUE(programX11::settleProgramUntil([] { return !gShown.empty(); }, 20.0))
            << "nothing was said";
        setenv("PATH", path.c_str(), 1);
        EXPECT_NE(gShown.find("no web browser"), std::string::npos) << gShown;
        EXPECT_NE(gShown.find("https://www.quillmere.invalid/news"), std::string::npos) << gShown;
        platSetDialogIdleHook(nullptr);
        platSetFileDialogRulesText("");
        programX11::keepSnapshotOnFailure(window, folder, "refusals.png");
    }
    program.stop();
}

TEST(FailureMessagesX11, RefusalsSayWhyAndKeepThePicture) {
    programX11::expectSessionPasses("FailureMessagesX11Session.RefusalsSayWhyAndKeepThePicture",
                                    "FAILURE_MESSAGES_SESSION");
}
