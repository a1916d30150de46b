// The bridge client's reading of an "OpenFromFile" reply: 1800 bytes of
// record, any bytes for the pixel file. The pixel path is the reply's own,
// or (steered by the input) a pixel file of ours, a file outside the
// private temporary folder, or a link in it to that file. Properties: a
// file outside the folder and the target of a link are never read, changed
// or removed; an image comes back only from a file of ours of exactly the
// size the reply states, within the client's bounds, and that file is gone
// afterwards.
#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using ktString::IString;

namespace {

std::string bridgeReplyOutside;

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string tmp = ktFuzz::scratchFolder() + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    setenv("TMPDIR", tmp.c_str(), 1);
    bridgeReplyOutside = ktFuzz::scratchFolder() + "/outside.raw";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    const uint8_t mode = in.u8() % 4;
    BridgeRecord reply;
    const std::string record = in.bytes(sizeof reply);
    std::memcpy(&reply, record.data(), record.size());
    const std::string pixels = in.rest();

    const std::string folder = ktFuzz::scratchFolder() + "/tmp";
    ktFuzz::emptyFolder(folder);
    KT_FUZZ_CHECK(ktFuzz::writeFile(bridgeReplyOutside, pixels));
    const IString ours = ktOS::makeTempFilename(IString(u"tmp"), u"KLV").string();
    KT_FUZZ_CHECK(!ours.isEmpty());
    const std::string oursPath = ours.asUTF8();
    KT_FUZZ_CHECK(ktFuzz::writeFile(oursPath, pixels));
    const std::string link = ktOS::tempDirectory().string().asUTF8() + std::string("/KLVlink");
    KT_FUZZ_CHECK(::symlink(bridgeReplyOutside.c_str(), link.c_str()) == 0);
    switch (mode) {
    case 1:
        (void)reply.setPixelPath(ours);
        break;
    case 2:
        (void)reply.setPixelPath(IString(bridgeReplyOutside.c_str(), ktString::UTF8));
        break;
    case 3:
        (void)reply.setPixelPath(IString(link.c_str(), ktString::UTF8));
        break;
    default:
        break; // the reply's own path, whatever it names
    }

    BridgeImageInfo info;
    ilImageRef image = imageFromBridgeReply(reply, &info);
    KT_FUZZ_CHECK(ktFuzz::readFile(bridgeReplyOutside) == pixels);
    KT_FUZZ_CHECK(exists(link));
    if (!image)
        return 0;
    const BridgeImageInfo& r = reply.info;
    KT_FUZZ_CHECK(mode == 1 || reply.pixelPathText() == ours);
    KT_FUZZ_CHECK(r.bytesPerPixel == 4 && r.width >= 1 && r.height >= 1 &&
                  r.width <= kBridgeMaxSide && r.height <= kBridgeMaxSide &&
                  int64_t(r.width) * r.height <= kBridgeMaxPixels);
    KT_FUZZ_CHECK(pixels.size() == size_t(r.width) * size_t(r.height) * 4);
    image->validate();
    KT_FUZZ_CHECK(image->sizeX == r.width && image->sizeY == r.height);
    KT_FUZZ_CHECK(std::memcmp(&info, &r, sizeof info) == 0);
    KT_FUZZ_CHECK(!exists(oursPath));
    return 0;
}
