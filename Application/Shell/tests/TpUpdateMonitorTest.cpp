/*
 * Tests the update check from the fetched text to the remembered state. A local HTTP server
 * supplies the revision document, and a Monitor with scripted answers notes which dialogs and
 * pages the check would have shown. XDG_DATA_HOME points to a scratch folder, so the state file
 * starts out absent in each test and a second monitor in the same test reads what the first one
 * saved. The document parser and the reading of revision numbers are also tested directly, without
 * a server.
 */
#include "Application/Shell/TpUpdateMonitor.h"

#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/tests/platTestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using ktString::CString;
using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;
namespace st = ShellServicesTest;

using ShellServicesTest::utf8;

namespace {

// The monitor with its dialogs answered by the test and recorded by number
// (5551 new update, 5552 no update, 5553 no connection, 5554 no new update).
class Monitor : public TpUpdateMonitor {
public:
    explicit Monitor(std::string address) : address_(std::move(address)) {}

    std::vector<int> shown;
    std::vector<std::string> opened;
    // The answers to the two questions, both "no" unless a test changes them before checkNow().
    bool takeMeThere = false;
    bool showMostRecent = false;

protected:
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    void reportNoConnection() override { shown.push_back(5553); }
    void reportNoUpdate() override { shown.push_back(5552); }
    bool askToOpenNewUpdate() override {
        shown.push_back(5551);
        return takeMeThere;
    }
    bool askToOpenMostRecentUpdate() override {
        shown.push_back(5554);
        return showMostRecent;
    }
    IString updateAddress() override { return IString(address_.c_str(), ktString::UTF8); }
    // Notes the address and reports success without opening anything.
    bool openPage(const IString& url) override {
        opened.push_back(utf8(url));
        return true;
    }

private:
    std::string address_;
    // Recursive, so that a thread already holding the lock can take it again.
    std::recursive_mutex mutex_;
};

plat::test::LocalHttpServer::Page page(const std::string& body) {
    plat::test::LocalHttpServer::Page p;
    p.body = body;
    return p;
}

class UpdateMonitor : public testing::Test {
protected:
    void SetUp() override {
        dir = st::scratchFolder("updatemonitor");
        data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", dir.c_str());
    }
    void TearDown() override {
        // Ends the setting of XDG_DATA_HOME before the folder it names is removed.
        data.reset();
        fs::remove_all(dir);
    }
    // Each call makes a fresh monitor that has only the state file to go by, as after a restart of
    // the program.
    std::unique_ptr<Monitor> monitor() {
        return std::make_unique<Monitor>(server.url("/revision.txt"));
    }
    fs::path stateFile() const {
        return dir / "Verniq" / "Quillmere Nuvex Edition" / "2.0" / "updateCheck.xml";
    }

    fs::path dir;
    std::unique_ptr<ScopedEnv> data;
    plat::test::LocalHttpServer server;
};

} // namespace

TEST(TpUpdateMonitorDocument, NameValueLines) {
    // Only revision, url and the accented key yield entries. Comment lines, lines without "=", and
    // lines with an empty name or value are dropped. A lone carriage return ends a line too, or
    // "empty=" would become part of the address. In the url line each "==" counts as one "=", and
    // the spaces at the end are cut off.
    const ktIStringTreeMap<IString> values = TpUpdateMonitor::parseDocument(
        CString("revision = 12\r\n"
                "\n"
                "# comment=1\n"
                "  #also=2\n"
                "url==https://example.org/a=b==c  \r"
                "empty=\n"
                "=novalue\n"
                "novalue\n"
                " = \n"
                "Revision=13\n"
                "caf\xc3\xa9=\xc3\xa9t\xc3\xa9\n"));
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(utf8(values.find(IString(u"REVISION")).value()), "13"); // the later line
    EXPECT_EQ(utf8(values.find(IString(u"URL")).value()), "https://example.org/a=b=c");
    // Names match without regard to case beyond ASCII as well, while the value keeps its own case.
    EXPECT_EQ(utf8(values.find(IString(u"CAF\u00C9")).value()), "\xc3\xa9t\xc3\xa9");

    struct Case {
        const char16_t* value;
        uint32_t revision;
    };
    // Spaces in front are skipped and reading stops at the first character that is not a digit, so
    // "  7abc" gives 7. Text that does not start with a number, or has a minus sign, gives 0. A
    // number too large for 32 bits gives the largest value, 4294967295, and does not wrap around.
    const Case cases[] = {{u"42", 42},        {u"  7abc", 7},        {u"abc", 0},
                          {u"-3", 0},         {u"4294967295", 4294967295u},
                          {u"99999999999", 4294967295u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.value)));
        EXPECT_EQ(TpUpdateMonitor::revisionOf(IString(c.value)), c.revision);
    }
}

TEST_F(UpdateMonitor, ANewRevisionIsOfferedUntilOpened) {
    server.setPage("/revision.txt", page("REVISION=5\nURL=https://example.org/r5\n"));
    auto first = monitor();
    // True although the update was declined: the result tells that the check worked, not that a
    // page was opened.
    EXPECT_TRUE(first->checkNow());
    EXPECT_EQ(first->shown, std::vector<int>{5551});
    EXPECT_EQ(first->latestRevision(), 0u); // "Later": forgotten
    EXPECT_EQ(utf8(first->latestURL()), "https://example.org/r5");
    EXPECT_EQ(utf8(first->documentAddress()), server.url("/revision.txt"));

    // The same revision is offered again, and now taken.
    first->takeMeThere = true;
    EXPECT_TRUE(first->checkNow());
    EXPECT_EQ(first->shown, (std::vector<int>{5551, 5551}));
    EXPECT_EQ(first->opened, std::vector<std::string>{"https://example.org/r5"});
    EXPECT_EQ(first->latestRevision(), 5u);
    EXPECT_EQ(first->latestRevisionOpened(), 5u);

    // Remembered in the state file: the next check shows the most recent
    // update only on request.
    ASSERT_TRUE(fs::exists(stateFile()));
    auto second = monitor();
    EXPECT_EQ(second->latestRevision(), 5u);
    // Nothing is pending because the latest revision and the one last opened are both 5.
    EXPECT_FALSE(second->hasPendingUpdate());
    // The server still offers revision 5, which has been opened, so the dialog is 5554 and not
    // 5551.
    EXPECT_TRUE(second->checkNow());
    EXPECT_EQ(second->shown, std::vector<int>{5554});
    EXPECT_TRUE(second->opened.empty());
    second->showMostRecent = true;
    EXPECT_TRUE(second->checkNow());
    EXPECT_EQ(second->opened, std::vector<std::string>{"https://example.org/r5"});
}

TEST_F(UpdateMonitor, RevisionZeroForgetsEverything) {
    server.setPage("/revision.txt", page("revision=3\nurl=https://example.org/r3\n"));
    auto m = monitor();
    m->takeMeThere = true;
    ASSERT_TRUE(m->checkNow());
    ASSERT_EQ(m->latestRevision(), 3u);
    // The address in this document is ignored: revision 0 clears the stored address and both
    // revision numbers, and the user sees the dialog for no update.
    server.setPage("/revision.txt", page("REVISION=0\nURL=https://example.org/new\n"));
    EXPECT_TRUE(m->checkNow());
    EXPECT_EQ(m->latestRevision(), 0u);
    EXPECT_EQ(utf8(m->latestURL()), "");
    EXPECT_EQ(m->latestRevisionOpened(), 0u);
    EXPECT_EQ(m->shown.back(), 5552);
}

TEST_F(UpdateMonitor, UnusableDocumentsChangeNothing) {
    struct Case {
        const char* name;
        std::string body;
        int dialog;
    };
    // An update needs both a revision and an address. In the first case the revision stands behind
    // "#", so it is a comment and does not count.
    const Case cases[] = {
        {"no lines", "nothing useful here\n# REVISION=9\n", 5552},
        {"no address", "REVISION=9\n", 5552},
        {"no revision", "URL=https://example.org/x\n", 5552},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setPage("/revision.txt", page(c.body));
        auto m = monitor();
        // The document was fetched, so the check counts as done even though nothing in it can be
        // used.
        EXPECT_TRUE(m->checkNow());
        EXPECT_EQ(m->shown, std::vector<int>{c.dialog});
        EXPECT_EQ(m->latestRevision(), 0u);
    }
}

TEST_F(UpdateMonitor, AServerThatCannotBeReachedIsReported) {
    // Stores revision 5 as opened, so that the failed check below has a state it could damage.
    server.setPage("/revision.txt", page("REVISION=5\nURL=https://example.org/r5\n"));
    auto m = monitor();
    m->takeMeThere = true;
    ASSERT_TRUE(m->checkNow());
    // The server has no page at this path. The check treats that as no connection: it returns
    // false and shows 5553.
    auto missing = std::make_unique<Monitor>(server.url("/gone.txt"));
    EXPECT_FALSE(missing->checkNow());
    EXPECT_EQ(missing->shown, std::vector<int>{5553});
    EXPECT_EQ(missing->latestRevision(), 5u);
    EXPECT_EQ(missing->latestRevisionOpened(), 5u);
}

TEST_F(UpdateMonitor, TheNextCheckDateIsKeptAsItWas) {
    auto m = monitor();
    const ktDateTime made = m->nextAutomaticCheckDate();
    EXPECT_NE(made, ktDateTime()); // when the monitor was made
    // The reset must leave the check date alone. The second monitor has to find the first one's
    // date in the saved state, not take the time of its own creation.
    m->resetState();
    auto again = monitor();
    EXPECT_EQ(again->nextAutomaticCheckDate(), made);
}
