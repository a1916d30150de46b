/*
 * Drives the mail format dialog of the running program by mouse and checks both the dialog and the
 * file that reaches the mail tool. A shell script named xdg-email, put first on PATH before the
 * launch, records its arguments in a file, so no real mail program is needed. The clicking is done
 * in a dialog idle hook, which leaves its findings in static variables; the test body reads them
 * once the dialog has gone. The session test skips itself unless its environment variable is set,
 * and the plain test at the end names that session and variable.
 */
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string sendMailOptionsSlurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top byte of each pixel is cleared, so two pictures compare equal when only that byte
// differs.
std::vector<uint32_t> sendMailOptionsPixelsOf(HWND window) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)platSnapshotWindow(window, &pixels, &w, &h);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Text beyond 255 characters is cut off, as the buffer also holds the terminating zero.
std::u16string sendMailOptionsTextOf(HWND item) {
    char16_t text[256] = {};
    GetWindowTextW(item, text, 256);
    return text;
}

} // namespace

// File > Send Mail... on a new sketch: the format dialog starts on TIFF;
// "Calculate File Sizes" greys itself and writes a size on a second line
// under each format (the buttons are drawn again); PNG clicked, "Send
// Mail": the mail tool gets the PNG saved for its size, and the JPEG and
// TIFF saved only for their sizes are gone.
TEST(SendMailOptionsX11Session, FormatChosenAndItsFileHandedOver) {
    if (!std::getenv("SEND_MAIL_OPTIONS_SESSION"))
        GTEST_SKIP() << "only as the session of the mail options test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qmailopt"));
    const fs::path folder = program.folder();
    fs::create_directories(folder / "bin");
    const fs::path arguments = folder / "mail-arguments";
    {
        // The inner block closes the stream, so the script is complete on disk before it is made
        // executable and run. It prints each argument on a line of its own, which the parsing
        // further down relies on.
        std::ofstream tool(folder / "bin" / "xdg-email");
        tool << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments.string() << "'\n";
    }
    fs::permissions(folder / "bin" / "xdg-email", fs::perms::owner_all);
    const std::string path = (folder / "bin").string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);

        // Static, because the hook's lambda captures nothing and can still reach these.
        static uint32_t seenTemplate = 0;
        static int32_t startChecked = 0;
        static bool calculateGreyed = false;
        static std::vector<std::u16string> labels;
        static bool buttonsRedrawn = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            seenTemplate = id;
            // An unexpected dialog is recorded as a failure and cancelled, so that it does not
            // stay open waiting for input.
            if (id != 3090) {
                ADD_FAILURE() << "another dialog showed: " << id;
                EndDialog(dialog, IDCANCEL);
                return;
            }
            for (int32_t button = 1000; button <= 1002; ++button)
                if (SendMessageW(GetDlgItem(dialog, button), BM_GETCHECK, 0, 0) == BST_CHECKED)
                    startChecked = button;
            // Taken before the click, as the reference for the redraw; button 1000 is at index 0,
            // 1002 at index 2.
            std::vector<std::vector<uint32_t>> before;
            for (int32_t button = 1000; button <= 1002; ++button)
                before.push_back(sendMailOptionsPixelsOf(GetDlgItem(dialog, button)));
            programX11::clickItemCentre(GetDlgItem(dialog, 1003));
            programX11::pumpDialogUntil(
                dialog,
                [&] {
                    // One button that still looks as before keeps the wait going, so it ends early
                    // only when all three have changed.
                    for (int32_t button = 1000; button <= 1002; ++button)
                        if (sendMailOptionsPixelsOf(GetDlgItem(dialog, button)) ==
                            before[size_t(button - 1000)])
                            return false;
                    return true;
                },
                15.0);
            calculateGreyed = !IsWindowEnabled(GetDlgItem(dialog, 1003));
            buttonsRedrawn = true;
            for (int32_t button = 1000; button <= 1002; ++button) {
                labels.push_back(sendMailOptionsTextOf(GetDlgItem(dialog, button)));
                // Compared afresh, because the wait may also have ended by its time limit.
                buttonsRedrawn =
                    buttonsRedrawn && sendMailOptionsPixelsOf(GetDlgItem(dialog, button)) !=
                                          before[size_t(button - 1000)];
            }
            programX11::clickItemCentre(GetDlgItem(dialog, 1001));
            // OK is clicked only after the wait for PNG to become checked, since the choice
            // decides which file is handed over.
            programX11::pumpDialogUntil(dialog, [&] {
                return SendMessageW(GetDlgItem(dialog, 1001), BM_GETCHECK, 0, 0) == BST_CHECKED;
            });
            programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&File", u"Send &Mail..."));
        programX11::settleProgramUntil([&] { return fs::exists(arguments); }, 15.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seenTemplate, 3090u);
        EXPECT_EQ(startChecked, 1002);
        EXPECT_TRUE(calculateGreyed);
        EXPECT_TRUE(buttonsRedrawn);
        // Guards the indexing below, and also shows that the hook collected labels just once: a
        // second pass would make six.
        ASSERT_EQ(labels.size(), 3u);
        const char16_t* names[] = {u"JPEG\r\n", u"PNG\r\n", u"TIFF\r\n"};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // A match at position 0 means the label starts with the format's name and line break.
            // "PNG\r\n" has five characters, so the label needs at least a sixth, the start of the
            // size line.
            EXPECT_EQ(labels[i].rfind(names[i], 0), 0u);
            EXPECT_GT(labels[i].size(), std::u16string(names[i]).size());
        }

        ASSERT_TRUE(fs::exists(arguments));
        const std::string handed = sendMailOptionsSlurp(arguments);
        std::string attached;
        // Walks the recorded lines and keeps the last one ending in ".png". For "a\nb.png\n" the
        // lines start at 0 and 2, and the loop ends at 8; a last line without a line break is
        // taken up to the end.
        for (size_t at = 0; at < handed.size();) {
            const size_t end = handed.find('\n', at);
            const std::string line = handed.substr(at, end - at);
            if (line.size() > 4 && line.compare(line.size() - 4, 4, ".png") == 0)
                attached = line;
            at = end == std::string::npos ? handed.size() : end + 1;
        }
        ASSERT_FALSE(attached.empty()) << handed;
        const std::string bytes = sendMailOptionsSlurp(attached);
        ASSERT_GE(bytes.size(), 8u);
        // A PNG file begins with the byte 0x89, so the letters stand at offsets 1 to 3.
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        const fs::path attachments = fs::path(attached).parent_path();
        // A JPEG or TIFF left beside the attachment would show up here by its extension.
        for (const auto& entry : fs::directory_iterator(attachments))
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        programX11::keepSnapshotOnFailure(window, program.folder(), "sendmail");
    }
    program.stop();
}

TEST(SendMailOptionsX11, FormatChosenAndItsFileHandedOver) {
    programX11::expectSessionPasses("SendMailOptionsX11Session.FormatChosenAndItsFileHandedOver",
                                    "SEND_MAIL_OPTIONS_SESSION");
}
