/*
 * The update check runs here against a local HTTP server, with its dialogs answered from code. A
 * test sets the page with serve(), installs its replies with answer() and then calls checkNow();
 * the idle hook presses the buttons while a dialog is up. The results are read from the pages the
 * monitor was asked to open and from the dialog ids and captions the fixture collected.
 */
#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/Win32/TpWinUpdateMonitor.h"

#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Application/Shell/tests/ShellTestSupport.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/tests/platTestHttpServer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// The platform's monitor reading a local server; pages opened are recorded.
class LocalMonitor : public TpWinUpdateMonitor {
public:
    explicit LocalMonitor(std::string address) : address_(std::move(address)) {}
    std::vector<std::string> opened;

protected:
    IString updateAddress() override { return IString(address_.c_str(), ktString::UTF8); }
    // Returning true reports a page as opened, though no browser is started.
    bool openPage(const IString& url) override {
        opened.push_back(url.asUTF8());
        return true;
    }

private:
    std::string address_;
};

class WinUpdateMonitor : public ShellTestSupport::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir_ = ShellServicesTest::scratchFolder("winupdatemonitor");
        // User data kept by the XDG convention goes below this folder, so the scratch folder
        // stands in for the user's own.
        data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", dir_.c_str());
    }
    void TearDown() override {
        data_.reset();
        fs::remove_all(dir_);
        ShellTest::TearDown();
    }
    void serve(const std::string& body) {
        plat::test::LocalHttpServer::Page page;
        page.body = body;
        server_.setPage("/revision.txt", page);
    }
    std::unique_ptr<LocalMonitor> monitor() {
        return std::make_unique<LocalMonitor>(server_.url("/revision.txt"));
    }
    // Answers each dialog by template with a button (0: close the window)
    // and records the dialogs with their caption.
    void answer(std::map<uint32_t, int> buttons) {
        // The map is captured by value because the hook runs after answer() has returned. The
        // records belong to the fixture, so they keep growing across several calls of answer().
        platSetDialogIdleHook([this, buttons](HWND dialog, uint32_t id) {
            shown_.push_back(id);
            captions_.push_back(ShellTestSupport::windowText(dialog));
            auto it = buttons.find(id);
            // A dialog without an entry is still recorded but gets no reply from here.
            if (it == buttons.end())
                return;
            // Any other number imitates a real click: the button's id and BN_CLICKED packed into
            // wParam, its window handle in lParam.
            if (it->second == 0)
                SendMessageW(dialog, WM_CLOSE, 0, 0);
            else
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(it->second, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, it->second)));
        });
    }

    fs::path dir_;
    std::unique_ptr<ScopedEnv> data_;
    plat::test::LocalHttpServer server_;
    std::vector<uint32_t> shown_;
    std::vector<std::u16string> captions_;
};

} // namespace

// The page offers revision 7 throughout. Putting it off or closing the window leaves it new, so
// 5551 comes three times; after button 6 has opened its page, the next check shows 5554 instead.
// checkNow() is true each time, whichever button was pressed.
TEST_F(WinUpdateMonitor, TheDialogsAnswerWithTheirButtons) {
    serve("REVISION=7\nURL=https://example.org/r7\n");
    auto m = monitor();
    answer({{5551, 7}}); // "Later"
    EXPECT_TRUE(m->checkNow());
    EXPECT_TRUE(m->opened.empty());
    answer({{5551, 0}}); // closing the window is no "Take Me There" either
    EXPECT_TRUE(m->checkNow());
    EXPECT_TRUE(m->opened.empty());
    answer({{5551, 6}});
    EXPECT_TRUE(m->checkNow());
    EXPECT_EQ(m->opened, std::vector<std::string>{"https://example.org/r7"});
    answer({{5554, 6}}); // "Show Most Recent Update"
    EXPECT_TRUE(m->checkNow());
    EXPECT_EQ(m->opened.size(), 2u);
    EXPECT_EQ(shown_, (std::vector<uint32_t>{5551, 5551, 5551, 5554}));
    EXPECT_EQ(captions_.front(), u"New Update Available");
    EXPECT_EQ(captions_.back(), u"No New Updates Available");
}

// A page that names no revision still counts as a successful check and brings up 5552. A server
// that cannot be reached makes checkNow() false and brings up 5553.
TEST_F(WinUpdateMonitor, NothingNewAndNoServer) {
    serve("# nothing yet\n");
    auto m = monitor();
    answer({});
    EXPECT_TRUE(m->checkNow());
    // Port 1 on the local machine normally has no listener, so the connection is refused without
    // leaving the host.
    auto down = std::make_unique<LocalMonitor>("http://127.0.0.1:1/revision.txt");
    EXPECT_FALSE(down->checkNow());
    EXPECT_EQ(shown_, (std::vector<uint32_t>{5552, 5553}));
    EXPECT_EQ(captions_, (std::vector<std::u16string>{u"No Update Available",
                                                      u"No Access To Web Server"}));
}
