// The bridge program's reading and checking of a request file, everything
// that runs before an operation, in a fixture folder: a reply file and a
// pixel file of ours, a file outside the private folder, a link and a hard
// link to it. The input is the request's bytes; its first byte may steer
// the reply and pixel paths to one of the fixtures. Properties: a refused
// request names a field and a reason and changes no file; an accepted one
// has terminated texts, paths that pass the exchange-file rule (ours, in
// the folder, one link) and, for a save, 4 bytes per pixel within the
// client's bounds.
#include "Bridge/BridgeRequest.h"
#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using ktString::IString;

namespace {

std::string bridgeRequestFolder, bridgeRequestOutside, ourReply, ourPixels, linked, hardLink;

std::string bridgeRequestSnapshot() {
    std::string all;
    for (const std::string* p : {&bridgeRequestOutside, &ourReply, &ourPixels})
        all += ktFuzz::readFile(*p) + "|";
    return all;
}

bool terminated(const char16_t* field, int units) {
    for (int i = 0; i < units; ++i)
        if (!field[i])
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string tmp = ktFuzz::scratchFolder() + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    setenv("TMPDIR", tmp.c_str(), 1);
    bridgeRequestFolder = ktOS::tempDirectory().string().asUTF8();
    bridgeRequestOutside = ktFuzz::scratchFolder() + "/outside";
    ktFuzz::writeFile(bridgeRequestOutside, "outside");
    ourReply = ktOS::makeTempFilename(IString(u"tmp"), u"KLV").string().asUTF8();
    ourPixels = ktOS::makeTempFilename(IString(u"tmp"), u"KLV").string().asUTF8();
    ktFuzz::writeFile(ourPixels, std::string(16, 'p'));
    linked = bridgeRequestFolder + "/KLVlink";
    (void)::symlink(bridgeRequestOutside.c_str(), linked.c_str());
    hardLink = bridgeRequestFolder + "/KLVhard";
    (void)::link(bridgeRequestOutside.c_str(), hardLink.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t steer = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string requestFile = bridgeRequestFolder + "/KLVrequest";
    KT_FUZZ_CHECK(ktFuzz::writeFile(requestFile, bytes));
    BridgeRecord request;
    if (!readBridgeRequest(IString(requestFile.c_str(), ktString::UTF8), request)) {
        KT_FUZZ_CHECK(bytes.size() < sizeof request);
        return 0;
    }
    const std::string* choices[] = {nullptr, &ourReply, &ourPixels, &bridgeRequestOutside,
                                    &linked, &hardLink};
    if (const std::string* reply = choices[steer % 6])
        (void)request.setReplyPath(IString(reply->c_str(), ktString::UTF8));
    if (const std::string* pixels = choices[(steer / 6) % 6])
        (void)request.setPixelPath(IString(pixels->c_str(), ktString::UTF8));

    const std::string before = bridgeRequestSnapshot();
    BridgeExchange exchange;
    std::string field, reason;
    const bool accepted = checkBridgeRequest(request, exchange, &field, &reason);
    KT_FUZZ_CHECK(bridgeRequestSnapshot() == before);
    if (!accepted) {
        KT_FUZZ_CHECK(!field.empty() && !reason.empty());
        KT_FUZZ_CHECK(!exchange.reply.isOpen() && !exchange.pixels.isOpen());
        return 0;
    }
    KT_FUZZ_CHECK(terminated(request.command, BridgeRecord::kShortTextUnits));
    KT_FUZZ_CHECK(terminated(request.formatName, BridgeRecord::kShortTextUnits));
    KT_FUZZ_CHECK(terminated(request.replyPath, BridgeRecord::kPathUnits));
    KT_FUZZ_CHECK(terminated(request.pixelPath, BridgeRecord::kPathUnits));
    KT_FUZZ_CHECK(terminated(request.imagePath, BridgeRecord::kPathUnits));
    // Only our own exchange files pass: never the file outside, nor a link
    // or a hard link to it.
    const std::string reply = request.replyPathText().asUTF8();
    KT_FUZZ_CHECK(exchange.reply.isOpen());
    KT_FUZZ_CHECK(reply != bridgeRequestOutside && reply != linked && reply != hardLink);
    struct stat st;
    KT_FUZZ_CHECK(::lstat(reply.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1);
    if (exchange.command == BridgeCommand::SaveToFile) {
        const std::string pixels = request.pixelPathText().asUTF8();
        KT_FUZZ_CHECK(exchange.pixels.isOpen());
        KT_FUZZ_CHECK(pixels != bridgeRequestOutside && pixels != linked && pixels != hardLink);
        KT_FUZZ_CHECK(request.info.bytesPerPixel == 4);
        KT_FUZZ_CHECK(request.info.width <= kBridgeMaxSide &&
                      request.info.height <= kBridgeMaxSide &&
                      int64_t(request.info.width) * request.info.height <= kBridgeMaxPixels);
    } else {
        KT_FUZZ_CHECK(!exchange.pixels.isOpen());
    }
    return 0;
}
