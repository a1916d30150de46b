/*
 * Checks downloading over HTTP and the opening of addresses in a browser. The download tests run
 * against a local server that serves prepared pages and records requests, so both the bytes
 * received and the requests sent can be compared. The browser tests install a recording launcher
 * and look at the targets it was given. Timeouts and the help program folder are process-wide, so
 * tests that change them put them back.
 */
#include "Components/Base/OS/Win32/ktWinWeb.h"

#include "Components/Base/OS/Win32/ktWinHelp.h"
#include "Components/Base/OS/tests/ktWinWebTestSupport.h"
#include "Components/Platform/tests/platTestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using ktString::CString;
using ktString::IString;
using ktWebTest::RecordingLauncher;
using ktWebTest::ScopedLimits;
using ktWebTest::ScratchFolder;
using ktWebTest::text;
using ktWebTest::utf8;
using plat::test::LocalHttpServer;
using plat::test::page;
using plat::test::randomBody;

namespace {

std::unique_ptr<ktWinWeb> webFor(const std::string& url) {
    return std::unique_ptr<ktWinWeb>(ktWeb::create(text(url)));
}

// Lowers only the two times. The byte rate stays at its default, so a transfer counts as slow only
// when almost nothing arrives.
ktWinWeb::Limits shortLimits() {
    ktWinWeb::Limits limits;
    limits.connectTimeoutMs = 1000;
    limits.lowSpeedSeconds = 1;
    return limits;
}

} // namespace

TEST(ktWinWeb, CreateRemembersTheUrlAndOpensNothing) {
    // Nothing needs to listen on this port, because creating the object makes no connection.
    std::unique_ptr<ktWeb> web(ktWeb::create(u"http://127.0.0.1:1/page"));
    EXPECT_EQ(utf8(web->url()), "http://127.0.0.1:1/page");
    EXPECT_EQ(web->contentLength(), 0);
    char buffer[8];
    // -1 means that no read is possible, here because nothing is open; the end of a body is
    // reported as 0.
    EXPECT_EQ(web->readAt(0, buffer, 8), -1);
    web->close(); // nothing to close
    EXPECT_EQ(web->readAt(0, buffer, 8), -1);
}

TEST(ktWinWeb, DownloadsInChunksAtSuccessiveOffsets) {
    LocalHttpServer server;
    const std::string body = randomBody(5000, 11);
    server.setPage("/package.zip", page(body));

    // The object is created for one address and opened with another: url() then gives the one that
    // was opened.
    auto web = webFor("http://127.0.0.1:1/elsewhere");
    ASSERT_TRUE(web->open(text(server.url("/package.zip")))) << web->lastError().messageAsChar();
    EXPECT_EQ(utf8(web->url()), server.url("/package.zip"));
    EXPECT_EQ(web->contentLength(), 5000);

    // The way a download reads: blocks of 1024 bytes until the length is reached.
    std::string got;
    char buffer[1024];
    int32_t n;
    // Both 0 and -1 leave this loop, so the check after it is needed to tell a complete download
    // from a failed one. In full blocks, 5000 bytes are four of 1024 and one of 904, then 0.
    while ((n = web->readAt(static_cast<int32_t>(got.size()), buffer, 1024)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, body);

    web->close();
    EXPECT_EQ(web->readAt(0, buffer, 10), -1);
    EXPECT_EQ(web->contentLength(), 5000); // kept after close
}

TEST(ktWinWeb, ReadsAtEarlierOffsetsWithARangeRequest) {
    LocalHttpServer server;
    const std::string body = randomBody(3000, 12);
    server.setPage("/doc", page(body));

    auto web = webFor(server.url("/doc"));
    ASSERT_TRUE(web->open(web->url()));
    char buffer[500];
    // Offset 2500 lies ahead in the response already open, so it is reached without another
    // request. Going back to 100 is what causes the second one.
    ASSERT_EQ(web->readAt(2500, buffer, 500), 500);
    EXPECT_EQ(std::string(buffer, 500), body.substr(2500));
    ASSERT_EQ(web->readAt(100, buffer, 500), 500);
    EXPECT_EQ(std::string(buffer, 500), body.substr(100, 500));
    EXPECT_EQ(web->readAt(-1, buffer, 10), -1);

    const auto requests = server.requests();
    // One request for open and one for the step back; the negative offset was refused without
    // asking the server. The range has no end, so it covers everything from byte 100 on.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("range"), "bytes=100-");
}

TEST(ktWinWeb, ReadAllKeepsEveryByteAndSendsTheUserAgent) {
    LocalHttpServer server;
    std::string body = randomBody(40000, 13);
    body[10] = '\0'; // a zero byte no longer cuts anything off
    server.setPage("/update.xml", page(body));

    auto web = webFor(server.url("/update.xml"));
    CString textOut("stale");
    ASSERT_TRUE(web->readAll(textOut));
    ASSERT_EQ(textOut.length(), body.size());
    // The length is passed explicitly, because a string built from the pointer alone would stop at
    // the zero byte placed at index 10.
    EXPECT_EQ(std::string(textOut.asChar(), textOut.length()), body);
    EXPECT_EQ(web->contentLength(), 40000);

    const auto requests = server.requests();
    // readAll opened the address by itself, and a single request fetched the whole body.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("user-agent"), "Tamro-ktWinWeb");
}

TEST(ktWinWeb, ReadAllOfAnEmptyBodyAnswersFalse) {
    LocalHttpServer server;
    server.setPage("/empty", page(""));

    auto web = webFor(server.url("/empty"));
    CString textOut("stale");
    // false covers both an empty body and a failure. lastError tells them apart: it holds no error
    // here.
    EXPECT_FALSE(web->readAll(textOut));
    EXPECT_TRUE(textOut.isEmpty());
    EXPECT_FALSE(web->lastError().isError()); // the URL did open
    EXPECT_EQ(web->contentLength(), 0);
}

TEST(ktWinWeb, MissingPageIsAFailureNotABody) {
    LocalHttpServer server;

    auto web = webFor(server.url("/nothing-here"));
    CString textOut("stale");
    EXPECT_FALSE(web->readAll(textOut));
    EXPECT_TRUE(textOut.isEmpty());
    // Code 1 stands for a failed open or transfer. The browser tests below meet code 2 for a
    // refused address and code 3 for a launcher that failed.
    EXPECT_EQ(web->lastError().code(), 1);
    EXPECT_NE(std::string(web->lastError().messageAsChar()).find("404"), std::string::npos);
    EXPECT_FALSE(web->open(text(server.url("/nothing-here"))));
    EXPECT_EQ(web->contentLength(), 0);
    char buffer[4];
    EXPECT_EQ(web->readAt(0, buffer, 4), -1);
}

TEST(ktWinWeb, SilentServerTimesOut) {
    // The limits have to be in place before the request starts; with the defaults the wait would
    // be about 30 seconds.
    ScopedLimits limits(shortLimits());
    LocalHttpServer server;
    LocalHttpServer::Page silent;
    silent.silent = true;
    server.setPage("/silent", silent);

    auto web = webFor(server.url("/silent"));
    const auto start = std::chrono::steady_clock::now();
    CString textOut;
    EXPECT_FALSE(web->readAll(textOut));
    // Ten seconds leave room for a slow machine but stay under the default of 30, so passing also
    // shows that the short limits took effect.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(web->lastError().code(), 1);
}

TEST(ktWinWeb, BodyThatBreaksOffFailsReadAll) {
    ktWinWeb::Limits stalls = shortLimits();
    // Only 4000 of the 9000 bytes are sent before the server stalls, far below a million per
    // second, so the transfer is given up after the one second allowed.
    stalls.lowSpeedBytesPerSecond = 1000000; // a stall counts as slow at once
    ScopedLimits limits(stalls);
    LocalHttpServer server;
    LocalHttpServer::Page partial = page(randomBody(9000, 14));
    partial.stallAfter = 4000;
    server.setPage("/partial", partial);

    auto web = webFor(server.url("/partial"));
    CString textOut;
    EXPECT_FALSE(web->readAll(textOut));
    // The 4000 bytes that did arrive are dropped: the caller gets the whole body or nothing.
    EXPECT_TRUE(textOut.isEmpty());
    EXPECT_EQ(web->lastError().code(), 1);
}

TEST(ktWinWeb, LimitsAreProcessWideAndRestorable) {
    // Reads the limits as other tests left them, so it holds only if every change was undone.
    const ktWinWeb::Limits defaults = ktWinWeb::limits();
    EXPECT_EQ(defaults.connectTimeoutMs, 30000);
    EXPECT_EQ(defaults.lowSpeedBytesPerSecond, 1);
    EXPECT_EQ(defaults.lowSpeedSeconds, 30);
    {
        ScopedLimits limits(shortLimits());
        EXPECT_EQ(ktWinWeb::limits().lowSpeedSeconds, 1);
        EXPECT_EQ(ktWinWeb::limits().connectTimeoutMs, 1000);
    }
    EXPECT_EQ(ktWinWeb::limits().lowSpeedSeconds, 30);
}

TEST(ktWinWeb, OpenInBrowserRefusesWhatIsNotAWebAddress) {
    RecordingLauncher launcher;
    // Refused are other schemes, plain paths and words, empty text, web schemes without a host,
    // and addresses with a line break or a leading space.
    const char* const urls[] = {
        "file:///etc/passwd",
        "/etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "mailto:someone@example.com",
        "smb://server/share",
        "data:text/html,<b>x</b>",
        "-help",
        "--version",
        "relative/page.html",
        "",
        "http:/no-host",
        "https:///no-host",
        "http://example.com/\nsecond line",
        " http://example.com/",
    };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        auto web = webFor(url);
        EXPECT_FALSE(web->openInBrowser());
        EXPECT_EQ(web->lastError().code(), 2);
        EXPECT_NE(std::string(web->lastError().messageAsChar()).find("Refused"), std::string::npos);
    }
    EXPECT_TRUE(launcher.targets.empty());
}

TEST(ktWinWeb, OpenInBrowserHandsWebAddressesToTheLauncher) {
    RecordingLauncher launcher;
    // The scheme is recognised in upper case too, and the text reaches the launcher unchanged:
    // capitals and spaces are neither normalised nor escaped.
    const std::vector<std::string> urls = {
        "http://example.com/notes?id=3&lang=en",
        "HTTPS://Example.com/Path With Space",
        "https://example.com:8443/",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto web = webFor(url);
        EXPECT_TRUE(web->openInBrowser());
        EXPECT_FALSE(web->lastError().isError());
    }
    EXPECT_EQ(launcher.targets, urls);
}

TEST(ktWinWeb, OpenInBrowserShowsFilesInsideTheHelpFolderOnly) {
    RecordingLauncher launcher;
    ScratchFolder program("ktWinWebHelpFiles");
    const std::string page = program.write("Help/Help0409/index.html");
    const std::string spaced = program.write("Help/Help/user guide.pdf");
    const std::string secret = program.write("secret.txt");
    // The link lies inside the help folder but its target does not, so the decision has to be made
    // on the resolved path.
    std::filesystem::create_symlink(secret, program.path() + "/Help/Help/link.txt");
    ktWinHelp::setProgramFolder(text(program.path()));

    struct Case {
        std::string url;
        std::string target; // empty: refused
    };
    // The expected targets are resolved too, so the comparison holds even if the scratch folder
    // itself is reached through a link.
    const std::string real = plat::realPath(page);
    const std::string realSpaced = plat::realPath(spaced);
    // Percent escapes are decoded before the check: %20 becomes the space in the file name, and
    // %2E%2E becomes "..", so /Help/Help/../../secret.txt ends at secret.txt in the program
    // folder. That file exists, so it is refused for its place. As a host in a file address, none
    // or localhost is accepted.
    const Case cases[] = {
        {page, real},
        {"file://" + page, real},
        {"file://localhost" + page, real},
        {"FILE://" + program.path() + "/Help/Help/user%20guide.pdf", realSpaced},
        {program.path() + "/Help/Help0409/../../secret.txt", ""},
        {"file://" + program.path() + "/Help/Help/%2E%2E/%2E%2E/secret.txt", ""},
        {program.path() + "/Help/Help/link.txt", ""}, // a link that leads outside
        {program.path() + "/Help/Help/missing.pdf", ""},
        {"file://otherhost" + page, ""},
        {secret, ""},
        {program.path() + "/Help", ""}, // the folder itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The launcher is shared by all cases, so earlier targets are cleared before each one.
        launcher.targets.clear();
        auto web = webFor(c.url);
        const bool shown = web->openInBrowser();
        EXPECT_EQ(shown, !c.target.empty()) << web->lastError().messageAsChar();
        if (shown) {
            EXPECT_EQ(launcher.targets, std::vector<std::string>{c.target});
        } else {
            EXPECT_EQ(web->lastError().code(), 2);
            EXPECT_TRUE(launcher.targets.empty());
        }
    }
    // Resets the process-wide program folder, which would otherwise keep naming this scratch
    // folder.
    ktWinHelp::setProgramFolder(IString());
}

TEST(ktWinWeb, LauncherFailureIsReported) {
    RecordingLauncher launcher;
    launcher.failWith = "xdg-open: program not found.";
    auto web = webFor("https://example.com/");
    EXPECT_FALSE(web->openInBrowser());
    EXPECT_EQ(web->lastError().code(), 3);
    // The launcher's own message has to be part of the error, so that the user learns why nothing
    // opened.
    EXPECT_NE(std::string(web->lastError().messageAsChar()).find("program not found"),
              std::string::npos);
}
