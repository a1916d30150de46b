/*
 * These tests drive the mail manager from a faked open document to a stub mail tool and compare
 * what reached each end. The shell hooks supply the document's state and write its copies, the
 * manager puts a copy in its temporary folder, and the stub writes the arguments it was given to a
 * file that the tests read back. The manager is reached through instance(), so a temporary folder
 * it made can outlast a test; tests that may have made one end by removing it.
 */
#include "Application/Shell/Win32/TpWinMailManager.h"

#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Shell/Mapi.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;
namespace st = ShellServicesTest;

using ShellServicesTest::utf8;

namespace {

// The open document as the mail manager sees it.
struct FakeDocument {
    bool open = true;
    std::string path;
    bool snapshot = false;
    int saves = 0;
};
// The hook lambdas capture nothing, so they reach the running test's document through this
// pointer.
FakeDocument* gDocument = nullptr;

class MailManager : public testing::Test {
protected:
    void SetUp() override {
        dir = st::scratchFolder("mail");
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "tmp");
        // With only this folder on the search path, a mail tool installed on the machine cannot be
        // found; there is none until installMailTool() has run.
        searchPath = std::make_unique<ScopedEnv>("PATH", (dir / "bin").c_str());
        temporary = std::make_unique<ScopedEnv>("TMPDIR", (dir / "tmp").c_str());
        arguments = std::make_unique<ScopedEnv>("MAIL_STUB_ARGUMENTS", (dir / "args").c_str());
        exitCode = std::make_unique<ScopedEnv>("MAIL_STUB_EXIT", "0");
        gDocument = &document;
        TpShellHooks& hooks = shellHooks();
        // This hook alone checks the pointer. The others dereference it, so they may run only
        // between SetUp and TearDown.
        hooks.hasDocument = [] { return gDocument && gDocument->open; };
        hooks.documentPath = [] { return IString(gDocument->path.c_str(), ktString::UTF8); };
        hooks.documentIsSnapshot = [] { return gDocument->snapshot; };
        hooks.hasWindowController = [] { return true; };
        hooks.saveDocumentCopy = [](const IString& target) {
            // Counting before writing gives the first copy the text "copy 1". The number tells two
            // saves to the same file name apart.
            ++gDocument->saves;
            st::writeFile(utf8(target), "copy " + std::to_string(gDocument->saves));
            return true;
        };
    }
    void TearDown() override {
        // The hooks go before the pointer is cleared, so no lambda is left that could dereference
        // null.
        shellHooks() = TpShellHooks();
        gDocument = nullptr;
        exitCode.reset();
        arguments.reset();
        temporary.reset();
        searchPath.reset();
        fs::remove_all(dir);
    }
    // The desktop's mail tool: records its arguments, ends with the status
    // of MAIL_STUB_EXIT.
    void installMailTool() {
        // The stub writes one argument per line and truncates the file on each run, so the file
        // describes the last call only. It reads its exit status when it runs, which lets a test
        // change the result without rewriting the script.
        st::writeFile(dir / "bin" / "xdg-email",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$MAIL_STUB_ARGUMENTS\"\n"
                      "exit \"$MAIL_STUB_EXIT\"\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(dir / "bin" / "xdg-email", fs::perms::owner_all);
    }
    std::string lastBox() {
        const PlatMessageBoxRecord box = platLastMessageBox();
        return platToUtf8(box.text);
    }

    fs::path dir;
    FakeDocument document;
    std::unique_ptr<ScopedEnv> searchPath, temporary, arguments, exitCode;
};

} // namespace

TEST_F(MailManager, TheAttachmentIsNamedAfterTheDocument) {
    installMailTool();
    TpWinMailManager* mail = TpWinMailManager::instance();
    EXPECT_EQ(TpMailManager::instance(), mail);
    ASSERT_TRUE(mail->canSend());
    struct Case {
        const char* name;
        std::string documentPath;
        bool snapshot;
        const char* extension;
        const char* file;
    };
    // The order matters, since the cases share one folder. The name is the document's stem with
    // the requested extension; without a path, the snapshot flag decides between two fixed names.
    // The last two cases both give Cat.png, and the text must change from "copy 3" to "copy 4",
    // which proves the overwrite.
    const Case cases[] = {
        {"never saved", "", false, "tif", "Sketch.tif"},
        {"from the snapshot program", "", true, "tif", "Snapshot.tif"},
        {"saved before", "/pictures/Cat.tif", false, "png", "Cat.png"},
        {"again, replacing the first copy", "/elsewhere/Cat.jpg", false, "png", "Cat.png"},
    };
    IString folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document.path = c.documentPath;
        document.snapshot = c.snapshot;
        IString saved;
        ASSERT_TRUE(mail->saveToTemporaryFile(IString(c.extension, ktString::UTF8), saved));
        EXPECT_EQ(utf8(ktOS::Filename(saved).fileName()), c.file);
        if (folder.isEmpty())
            folder = mail->temporaryFolder();
        EXPECT_EQ(utf8(mail->temporaryFolder()), utf8(folder)); // one folder for the run
        EXPECT_EQ(st::readFile(utf8(saved)), "copy " + std::to_string(document.saves));
    }
    // A private folder of its own inside the user's temporary folder.
    EXPECT_EQ((fs::status(utf8(folder)).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_FALSE(fs::is_symlink(utf8(folder)));

    // The document still has the last case's path, /elsewhere/Cat.jpg. With no options hook set
    // the copy is a tif, hence Cat.tif.
    ASSERT_TRUE(mail->sendCurrentSketch());
    const std::string sent = (fs::path(utf8(folder)) / "Cat.tif").string();
    EXPECT_EQ(st::readFile(dir / "args"), "--utf8\n--attach\n" + sent + "\n");

    // Once removed, the folder is also forgotten: asking for it gives an empty string and does not
    // create another.
    mail->removeTemporaryFolder();
    EXPECT_FALSE(fs::exists(utf8(folder)));
    EXPECT_EQ(utf8(mail->temporaryFolder()), "");
}

TEST_F(MailManager, ResultsOfTheMailTool) {
    const std::string file = (dir / "a.tif").string();
    st::writeFile(file, "picture");
    const IString path(file.c_str(), ktString::UTF8);
    // No tool: simple mail is not there.
    EXPECT_EQ(LoadLibraryW(u"mapi32.dll"), nullptr);
    // The codes checked here are -1 when there is no mail tool, 0 when it succeeds, -3 when the
    // sending fails and -4 when the path cannot be passed on.
    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, path, IString()), -1);
    installMailTool();
    HMODULE mapi = LoadLibraryW(u"mapi32.dll");
    ASSERT_NE(mapi, nullptr);
    // The library offers the simple send call but no logon, so a lookup of the latter must give
    // null.
    EXPECT_NE(GetProcAddress(mapi, "MAPISendMail"), nullptr);
    EXPECT_EQ(GetProcAddress(mapi, "MAPILogon"), nullptr);
    EXPECT_TRUE(FreeLibrary(mapi));
    EXPECT_EQ(LoadLibraryW(u"other.dll"), nullptr);

    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, path, IString()), 0);
    // This overrides the fixture's status of 0 until the test ends. The tool's own 4 is not passed
    // through; it becomes -3.
    ScopedEnv failing("MAIL_STUB_EXIT", "4");
    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, path, IString()), -3);
    // A path longer than simple mail takes, or one with a lone surrogate.
    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, IString(std::u16string(300, u'a').c_str()),
                                             IString()),
              -4);
    // 0xD800 opens a surrogate pair, but an ordinary x follows instead of the second half, so the
    // text is not valid UTF-16.
    const char16_t lone[] = {u'/', 0xD800, u'x', 0};
    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, IString(lone), IString()), -4);
    // A missing attachment fails.
    EXPECT_EQ(TpWinMailManager::mapiSendFile(nullptr, IString(u"/no/such/file.tif"), IString()),
              -3);
}

TEST_F(MailManager, FailuresAreToldToTheUser) {
    TpWinMailManager* mail = TpWinMailManager::instance();
    const std::string file = (dir / "a.tif").string();
    st::writeFile(file, "picture");
    // The file exists; the sending fails because this test never installs the mail tool.
    EXPECT_FALSE(mail->sendFile(IString(file.c_str(), ktString::UTF8)));
    EXPECT_EQ(lastBox(), "Unable to send the current sketch.\r\n\r\nFor assistance, refer to the "
                         "online help.");

    // A copy that cannot be saved.
    shellHooks().saveDocumentCopy = [](const IString&) { return false; };
    EXPECT_FALSE(mail->sendCurrentSketch());
    EXPECT_EQ(lastBox(), "Unable to send the current sketch.\r\n\r\nCouldn't save the image to a "
                         "temporary file.\n\nFor assistance, refer to the online help.");

    // The options dialog cancelled: nothing is saved or sent.
    shellHooks().runMailOptions = [](IString&, IString&) { return 0; };
    // Emptying the log first drops the boxes from the steps above. The save hook still fails, so
    // an empty log afterwards shows that cancelling stops before the save and tells the user
    // nothing.
    platClearAutoAnswerLog();
    EXPECT_FALSE(mail->sendCurrentSketch());
    EXPECT_TRUE(platAutoAnswerLog().empty());

    document.open = false;
    EXPECT_FALSE(mail->canSend());
    EXPECT_FALSE(mail->sendCurrentSketch());
    mail->removeTemporaryFolder();
}

TEST_F(MailManager, TheOptionsDialogChoosesTheFormatAndMaySaveItself) {
    installMailTool();
    TpWinMailManager* mail = TpWinMailManager::instance();
    // Both parameters are results of the dialog. A nonzero return with an empty saved path leaves
    // the saving to the manager, in the chosen format.
    shellHooks().runMailOptions = [](IString& extension, IString& saved) {
        extension = IString(u"jpg");
        saved = IString();
        return 1;
    };
    ASSERT_TRUE(mail->sendCurrentSketch());
    // The slash and the line end around the name make the search match the whole file name, not a
    // part of it.
    EXPECT_NE(st::readFile(dir / "args").find("/Sketch.jpg\n"), std::string::npos);
    const std::string own = (dir / "own.png").string();
    st::writeFile(own, "saved by the dialog");
    // A lambda without captures can still use a static, so this carries the path into the hook.
    static std::string gOwn;
    gOwn = own;
    shellHooks().runMailOptions = [](IString& extension, IString& saved) {
        extension = IString(u"png");
        saved = IString(gOwn.c_str(), ktString::UTF8);
        return 1;
    };
    const int savesBefore = document.saves;
    ASSERT_TRUE(mail->sendCurrentSketch());
    // A file the dialog saved is attached from where it lies: the save count stays put and no copy
    // is made in the temporary folder.
    EXPECT_EQ(document.saves, savesBefore);
    EXPECT_EQ(st::readFile(dir / "args"), "--utf8\n--attach\n" + own + "\n");
    mail->removeTemporaryFolder();
}
