/*
 * Drives WebRequest through open, readAt and close, mostly against a LocalHttpServer on the
 * loopback address, and compares the bytes, lengths, statuses and failure kinds with what the test
 * told the server to serve. A test sets its pages first, then any limits or user agent, and only
 * then opens. The server's record of requests is the second witness: the Range headers in it show
 * which reads went on in a running transfer and which began a new one. Failures are told apart by
 * failure(), so a time-out, a bad address, a TLS error and a refused connection each have their
 * own test.
 */
#include "Components/Platform/Web/platWebRequest.h"

#include "Components/Platform/tests/platTestHttpServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using plat::WebRequest;
using plat::WebTransferLimits;
using plat::test::LocalHttpServer;
using plat::test::page;
using plat::test::randomBody;

namespace {

// Reads the body from `offset` to its end in blocks of `block` bytes.
std::string readRest(WebRequest& request, int64_t offset, int32_t block) {
    // The offset moves on by what each call returned, not by the block size, so short blocks are
    // allowed. 0 ends the loop as the end of the body; a negative result ends it too, after
    // marking the test as failed. The check is an EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(block));
    for (;;) {
        int32_t n = request.readAt(offset, buffer.data(), block);
        EXPECT_GE(n, 0) << request.errorText();
        if (n <= 0)
            return out;
        out.append(buffer.data(), static_cast<size_t>(n));
        offset += n;
    }
}

// One entry for each request, in the order the server recorded them. A request without a Range
// header gives an empty string, so the size of the result is also the number of transfers that
// reached the server.
std::vector<std::string> rangesSeen(const LocalHttpServer& server) {
    std::vector<std::string> ranges;
    for (const auto& r : server.requests())
        ranges.push_back(r.header("range"));
    return ranges;
}

} // namespace

TEST(WebRequest, ReadsTheWholeBodyInOneTransfer) {
    LocalHttpServer server;
    // Random bytes have no pattern, so a block that is lost, repeated or taken from the wrong
    // offset shows up as a mismatch.
    const std::string body = randomBody(200000, 1);
    server.setPage("/big.bin", page(body));

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/big.bin"))) << request.errorText();
    EXPECT_TRUE(request.isOpen());
    EXPECT_EQ(request.contentLength(), 200000);
    EXPECT_EQ(request.httpStatus(), 200);
    EXPECT_EQ(readRest(request, 0, 1024), body);

    char c;
    // Reading at the end, or beyond it, is no error: it returns 0, while -1 is kept for failures.
    EXPECT_EQ(request.readAt(200000, &c, 1), 0);
    EXPECT_EQ(request.readAt(250000, &c, 1), 0);
    // Sequential reads continue the first transfer: one request, no ranges.
    EXPECT_EQ(rangesSeen(server), std::vector<std::string>{""});
}

// Bodies of several megabytes: a read far ahead of what one turn of the
// transfer can have buffered must start a new transfer with a range.
constexpr size_t bigSize = 4000000;

TEST(WebRequest, ReadsAtOffsetsWithByteRanges) {
    LocalHttpServer server;
    const std::string body = randomBody(bigSize, 2);
    server.setPage("/data", page(body));

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/data"))) << request.errorText();
    EXPECT_EQ(request.contentLength(), static_cast<int64_t>(bigSize));

    struct Case {
        int64_t offset;
        int32_t size;
        int32_t expected;
    };
    // The order of the rows matters, since each read starts from where the one before left the
    // transfer. After 100 bytes at 10 the transfer stands at 110, so the third row needs no new
    // request. It then stands at 160, and the empty read at 150 must not start a transfer although
    // it lies behind.
    const Case cases[] = {
        {3000000, 1000, 1000}, // far ahead: a new transfer from the offset
        {10, 100, 100},        // behind: a new transfer again
        {110, 50, 50},         // where the last read ended: same transfer
        {150, 0, 0},           // nothing asked, nothing read
        {3999990, 100, 10},    // the last bytes
        {4000000, 10, 0},      // the end
        {123, 4000, 4000},     // behind again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        // The extra byte keeps the vector from being empty in the row of size 0, where data()
        // could be null; readAt answers a null buffer with -1 in the last test.
        std::vector<char> buffer(static_cast<size_t>(c.size) + 1);
        int32_t n = request.readAt(c.offset, buffer.data(), c.size);
        ASSERT_EQ(n, c.expected) << request.errorText();
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(n)),
                  body.substr(static_cast<size_t>(c.offset), static_cast<size_t>(n)));
    }
    // Seven reads, five requests: the first entry is the open itself, and the rows at 110, 150 and
    // 4000000 add none. The ranges have no upper end, which lets later reads carry on in the same
    // transfer.
    const std::vector<std::string> expected = {"", "bytes=3000000-", "bytes=10-", "bytes=3999990-",
                                               "bytes=123-"};
    EXPECT_EQ(rangesSeen(server), expected);
}

// With ranges off the server answers a ranged request with status 200 and the body from byte 0.
// The request must notice this and drop the bytes before the offset itself: 3500000 of them for
// the first read, 5 for the second.
TEST(WebRequest, ReadsAtOffsetsFromServersThatIgnoreRanges) {
    LocalHttpServer server;
    const std::string body = randomBody(bigSize, 3);
    LocalHttpServer::Page p = page(body);
    p.ranges = false;
    server.setPage("/plain", p);

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/plain")));
    std::vector<char> buffer(500);
    ASSERT_EQ(request.readAt(3500000, buffer.data(), 500), 500) << request.errorText();
    EXPECT_EQ(std::string(buffer.data(), 500), body.substr(3500000, 500));
    ASSERT_EQ(request.readAt(5, buffer.data(), 500), 500);
    EXPECT_EQ(std::string(buffer.data(), 500), body.substr(5, 500));
    // The range is asked for each time, also after the server has ignored it once.
    const std::vector<std::string> expected = {"", "bytes=3500000-", "bytes=5-"};
    EXPECT_EQ(rangesSeen(server), expected);
}

// The body of 50000 bytes is small, so skipping 20000 of them is done by reading on. The single
// recorded request is the one made by open.
TEST(WebRequest, SmallForwardJumpsStayInTheTransfer) {
    LocalHttpServer server;
    const std::string body = randomBody(50000, 4);
    server.setPage("/jump", page(body));

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/jump")));
    std::vector<char> buffer(100);
    ASSERT_EQ(request.readAt(20000, buffer.data(), 100), 100);
    EXPECT_EQ(std::string(buffer.data(), 100), body.substr(20000, 100));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(WebRequest, EmptyBodyOpensWithLengthZero) {
    LocalHttpServer server;
    server.setPage("/empty", page(""));

    WebRequest request;
    // The server sends a Content-Length of 0 here, so the length is known to be zero and is not
    // reported as -1, the value for an unknown length.
    ASSERT_TRUE(request.open(server.url("/empty"))) << request.errorText();
    EXPECT_EQ(request.contentLength(), 0);
    char c;
    EXPECT_EQ(request.readAt(0, &c, 1), 0);
}

TEST(WebRequest, BodyWithoutLengthIsReadToItsEnd) {
    LocalHttpServer server;
    const std::string body = randomBody(70000, 5);
    LocalHttpServer::Page p = page(body);
    // Without a Content-Length only the closing of the connection marks the end of the body, and
    // the reader must take that as a normal end.
    p.sendLength = false;
    server.setPage("/stream", p);

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/stream")));
    // Unknown unless the whole body happened to arrive with the headers.
    EXPECT_TRUE(request.contentLength() == -1 || request.contentLength() == 70000);
    EXPECT_EQ(readRest(request, 0, 4096), body);
}

TEST(WebRequest, ErrorStatusesFailToOpen) {
    LocalHttpServer server;
    LocalHttpServer::Page gone = page("gone");
    gone.status = 500;
    server.setPage("/broken", gone);

    struct Case {
        const char* path;
        int32_t status;
    };
    // The server has no page for the first path and answers 404 by itself; the second path has a
    // page with status 500 and a body, which must not become readable either.
    for (const Case& c : {Case{"/missing", 404}, Case{"/broken", 500}}) {
        SCOPED_TRACE(c.path);
        WebRequest request;
        EXPECT_FALSE(request.open(server.url(c.path)));
        EXPECT_FALSE(request.isOpen());
        EXPECT_EQ(request.failure(), WebRequest::Failure::httpStatus);
        // The status stays available after the failed open, and the error text must contain it
        // too.
        EXPECT_EQ(request.httpStatus(), c.status);
        EXPECT_NE(request.errorText().find(std::to_string(c.status)), std::string::npos);
        char buffer[16];
        EXPECT_EQ(request.readAt(0, buffer, 16), -1);
    }
}

// A server that takes the connection and never answers: each limit, set
// short while the others are a day away, ends the wait on its own. Nothing
// here reads a clock: were the short limit not the one that covers this
// wait, the open would not return for a day and the test run's own time
// limit would fail the test.
TEST(WebRequest, EachLimitAloneEndsTheWaitForAServerThatNeverAnswers) {
    // The low-speed limit is given in seconds, hence the division by 1000 in the table: a day is
    // 86400 of them.
    constexpr int32_t kDayMs = 24 * 60 * 60 * 1000;
    struct Case {
        const char* name;
        bool handshake; ///< https to a server that holds the TLS handshake
        int32_t connectTimeoutMs;
        int32_t lowSpeedSeconds;
        int32_t totalTimeoutMs;
    };
    const Case cases[] = {
        {"no answer to the request, low-speed limit", false, kDayMs, 1, 0},
        {"no answer to the request, total time-out", false, kDayMs, kDayMs / 1000, 200},
        {"a handshake that never ends, connect time-out", true, 200, kDayMs / 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row starts its count of unanswered closes at zero, so the wait at
        // the end of the loop can only be met by this row's connection.
        LocalHttpServer server;
        LocalHttpServer::Page p;
        p.silent = true;
        server.setPage("/silent", p);
        // This touches only connections that begin with a TLS handshake. The plain http rows get
        // through to the silent page, while the https row is held before any request is parsed.
        server.setSilentToTls(true);

        WebRequest request;
        WebTransferLimits limits;
        limits.connectTimeoutMs = c.connectTimeoutMs;
        limits.lowSpeedSeconds = c.lowSpeedSeconds;
        limits.totalTimeoutMs = c.totalTimeoutMs;
        request.setLimits(limits);
        const std::string url =
            c.handshake ? "https://127.0.0.1:" + std::to_string(server.port()) + "/silent"
                        : server.url("/silent");
        EXPECT_FALSE(request.open(url));
        EXPECT_EQ(request.failure(), WebRequest::Failure::timedOut) << request.errorText();
        EXPECT_FALSE(request.isOpen());
        // Nothing stays open: the server sees the connection closed.
        server.waitForUnansweredCloses(1);
    }
}

TEST(WebRequest, StallInTheBodyTimesOutAfterTheBytesThatCame) {
    LocalHttpServer server;
    const std::string body = randomBody(8000, 6);
    LocalHttpServer::Page p = page(body);
    // The headers still announce 8000 bytes; the server sends 3000 of them and then keeps the
    // connection open without a word.
    p.stallAfter = 3000;
    server.setPage("/stall", p);

    WebRequest request;
    WebTransferLimits limits;
    // curl averages the speed over the last few seconds; a high floor makes
    // the stall count as slow at once instead of after the average decays.
    limits.lowSpeedBytesPerSecond = 1000000;
    limits.lowSpeedSeconds = 1;
    request.setLimits(limits);
    ASSERT_TRUE(request.open(server.url("/stall")));
    EXPECT_EQ(request.contentLength(), 8000);
    std::vector<char> buffer(8000);
    // The time-out strikes while this read waits for the rest, yet the 3000 bytes that came are
    // handed over as a short read. Only the next read, which has nothing to give, returns -1 and
    // reports the time-out.
    ASSERT_EQ(request.readAt(0, buffer.data(), 8000), 3000);
    EXPECT_EQ(std::string(buffer.data(), 3000), body.substr(0, 3000));
    EXPECT_EQ(request.readAt(3000, buffer.data(), 5000), -1);
    EXPECT_EQ(request.failure(), WebRequest::Failure::timedOut) << request.errorText();
}

TEST(WebRequest, SendsTheUserAgentAndAsksPastCaches) {
    LocalHttpServer server;
    server.setPage("/ua", page("x"));

    WebRequest request;
    request.setUserAgent("Tamro-ktWinWeb");
    ASSERT_TRUE(request.open(server.url("/ua")));
    const auto requests = server.requests();
    // Exactly one request must exist before the first one is looked at below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("user-agent"), "Tamro-ktWinWeb");
    EXPECT_EQ(requests[0].header("pragma"), "no-cache");
    EXPECT_EQ(requests[0].header("cache-control"), "no-cache");
}

TEST(WebRequest, RefusesSchemesOtherThanWebAndFile) {
    LocalHttpServer server;
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    // The last but one entry has no scheme at all. libcurl would by default guess http for such an
    // address and reach the server, so the refusal has to come from a stricter check.
    const std::string urls[] = {
        "ftp://" + hostPort + "/x",  "gopher://" + hostPort + "/x",
        "dict://" + hostPort + "/x", "telnet://" + hostPort,
        "ldap://" + hostPort + "/x", "javascript:alert(1)",
        hostPort + "/no-scheme",     "",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        WebRequest request;
        EXPECT_FALSE(request.open(url));
        EXPECT_EQ(request.failure(), WebRequest::Failure::badUrl) << request.errorText();
    }
    // Being refused is not enough: no request may have arrived at the server either.
    EXPECT_TRUE(server.requests().empty());
}

TEST(WebRequest, FollowsRedirectsOnlyToWebPages) {
    LocalHttpServer server;
    const std::string body = "moved here";
    server.setPage("/new", page(body));
    // The redirect page has no body of its own, so a length of 10 below proves that
    // contentLength() tells of the page at the end of the redirect.
    LocalHttpServer::Page moved;
    moved.status = 302;
    moved.location = "/new";
    server.setPage("/old", moved);
    LocalHttpServer::Page toFile;
    toFile.status = 302;
    // A file address is accepted when it is opened directly, as a later test shows, but a web
    // server must not be able to send the client to a local file.
    toFile.location = "file:///etc/hostname";
    server.setPage("/to-file", toFile);

    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/old"))) << request.errorText();
    EXPECT_EQ(request.contentLength(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(readRest(request, 0, 64), body);

    // The same object is opened again while its earlier transfer is still open; the new failure
    // must replace the old state.
    EXPECT_FALSE(request.open(server.url("/to-file")));
    EXPECT_EQ(request.failure(), WebRequest::Failure::badUrl) << request.errorText();
}

TEST(WebRequest, HttpsToAPlainServerFailsTheHandshake) {
    LocalHttpServer server;
    server.setPage("/x", page("x"));
    WebRequest request;
    // By default the server answers a handshake at once with plain HTTP text. These bytes are not
    // TLS, so the failure is a TLS error and not a time-out.
    EXPECT_FALSE(request.open("https://127.0.0.1:" + std::to_string(server.port()) + "/x"));
    EXPECT_EQ(request.failure(), WebRequest::Failure::tls) << request.errorText();
}

TEST(WebRequest, RefusedConnectionFails) {
    // A port that was free a moment ago.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the initialization, which makes bind pick a free one; getsockname then
    // reads back which it was. The socket never listens, and it is closed before the request tries
    // that port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);

    WebRequest request;
    EXPECT_FALSE(request.open("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"));
    EXPECT_EQ(request.failure(), WebRequest::Failure::connect) << request.errorText();
}

TEST(WebRequest, EncodesSpacesAndNonAsciiBytes) {
    LocalHttpServer server;
    // The server compares the request target byte for byte and decodes nothing. The page is
    // therefore found only if the space was sent as %20 and the two UTF-8 bytes as %C3%A9;
    // anything else gives a 404 and a failed open.
    server.setPage("/a%20b/%C3%A9", page("ok"));
    WebRequest request;
    ASSERT_TRUE(request.open(server.url("/a b/\xC3\xA9"))) << request.errorText();
    EXPECT_EQ(readRest(request, 0, 16), "ok");
}

TEST(WebRequest, ReadsFileUrlsAtOffsets) {
    const std::string path = testing::TempDir() + "platWebRequestFile.bin";
    const std::string body = randomBody(10000, 7);
    {
        // The inner block closes the stream, so that all bytes are in the file before it is opened
        // below.
        std::ofstream out(path, std::ios::binary);
        out << body;
    }
    WebRequest request;
    ASSERT_TRUE(request.open("file://" + path)) << request.errorText();
    EXPECT_EQ(request.contentLength(), 10000);
    // A file has no HTTP answer, so the status stays 0 although the open succeeded.
    EXPECT_EQ(request.httpStatus(), 0);
    std::vector<char> buffer(100);
    // Only 50 of the 100 bytes asked for lie between 9950 and the end at 10000. The next read goes
    // back to offset 1, and the last one carries on at 101, where that read ended.
    ASSERT_EQ(request.readAt(9950, buffer.data(), 100), 50);
    EXPECT_EQ(std::string(buffer.data(), 50), body.substr(9950));
    ASSERT_EQ(request.readAt(1, buffer.data(), 100), 100);
    EXPECT_EQ(std::string(buffer.data(), 100), body.substr(1, 100));
    EXPECT_EQ(readRest(request, 101, 1000), body.substr(101));
    std::remove(path.c_str());
}

TEST(WebRequest, ReadingNeedsAnOpenRequest) {
    LocalHttpServer server;
    server.setPage("/x", page("abc"));
    WebRequest request;
    char buffer[4];
    EXPECT_EQ(request.readAt(0, buffer, 4), -1);
    EXPECT_EQ(request.failure(), WebRequest::Failure::notOpen);

    ASSERT_TRUE(request.open(server.url("/x")));
    // Bad arguments give -1 on an open request as well: first a negative offset, then a null
    // buffer.
    EXPECT_EQ(request.readAt(-1, buffer, 4), -1);
    EXPECT_EQ(request.readAt(0, nullptr, 4), -1);
    request.close();
    request.close(); // closing twice is harmless
    EXPECT_FALSE(request.isOpen());
    EXPECT_EQ(request.readAt(0, buffer, 4), -1);
    EXPECT_EQ(request.contentLength(), 3); // kept after close
}
