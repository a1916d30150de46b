/*
 * Runs image jobs in a separate bridge process, trading fixed-size records and raw pixels with it
 * through temporary files. The size, open and save requests each fill a record and pass it to
 * runBridgeRequest, which writes the request file, runs the program under the time-out and reads
 * the reply. An opened picture comes back in a pixel file that imageFromBridgeReply copies band by
 * band; a saved one goes out in a pixel file completed before the run. Each function deletes the
 * temporary names it made itself, on success and on failure.
 */
#include "Components/Base/OS/BridgeClient.h"

#include "Components/Base/OS/BridgeClientPrivate.h"
#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFileStatus.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <atomic>
#include <mutex>

using ktString::CString;
using ktString::IString;

namespace {

const char16_t* const kTempPrefix = u"KLV";

// Guards executableOverride only; the time-out and the image factory are atomics and need no lock.
std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared string, so callers hold settingsMutex for as long as they
// use it. An empty string means that no override is set.
IString& executableOverride() {
    static IString path;
    return path;
}

std::atomic<int> timeoutMs{kBridgeDefaultTimeoutMs};
std::atomic<BridgeImageFactory> imageFactory{nullptr};

// Four interleaved UChar channels match the 4 bytes per pixel of the raw files, so rows can be
// copied without conversion.
ilImage* defaultImageFactory(int width, int height) {
    return new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                             DimensionOrder::Interleaved);
}

IString newTempName() {
    return ktOS::makeTempFilename(IString(u"tmp"), kTempPrefix).string();
}

// Skipping an empty path lets callers clean up a name that could not be made. The result of the
// deletion is dropped because a leftover file does not change the outcome of a request.
void removeQuietly(const IString& path) {
    if (!path.isEmpty())
        (void)ktOS::deleteFile(ktOS::Filename(path));
}

bool isSaveCommand(const IString& command) {
    return command.compareNoCase(IString(u"SaveToFile")) == 0 ||
           command.compareNoCase(IString(u"SaveToClipboard")) == 0;
}

// The pixel memory of an in-memory image, or null.
unsigned char* pixelMemory(ilImage* image) {
    // The cast gives null for an image that is not held in memory, so callers have a single null
    // test for "no pixels to reach".
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    return memory ? static_cast<unsigned char*>(memory->getBuffer()) : nullptr;
}

} // namespace

IString bridgeExecutablePath() {
    {
        // The returned copy is made while the lock is still held, so a concurrent
        // setBridgeExecutablePath cannot change the string halfway through.
        std::lock_guard<std::mutex> lock(settingsMutex());
        if (!executableOverride().isEmpty())
            return executableOverride();
    }
    const IString folder = bridgeClient::programFolder();
    if (folder.isEmpty())
        return IString();
    return ktOS::joinPath(folder, IString(u"QuillmereBridge"));
}

void setBridgeExecutablePath(const IString& path) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    executableOverride() = path;
}

int bridgeTimeout() {
    return timeoutMs.load();
}

void setBridgeTimeout(int milliseconds) {
    timeoutMs.store(milliseconds < 1 ? 1 : milliseconds);
}

ilImage* newBridgeImage(int width, int height) {
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // replaces the factory in between.
    const BridgeImageFactory factory = imageFactory.load();
    return factory ? factory(width, height) : defaultImageFactory(width, height);
}

void setBridgeImageFactory(BridgeImageFactory factory) {
    imageFactory.store(factory);
}

bool writeBridgeRecord(const BridgeRecord& record, const IString& path) {
    ktOS::File file(path);
    if (file.open(ktOS::OpenWrite | 2).isError())
        return false;
    std::size_t written = 0;
    const bool wrote = !file.write(&record, sizeof record, &written).isError();
    // Closing is attempted even after a failed write, and its error counts too, because a write
    // error may surface only at that point.
    const bool closed = !file.close().isError();
    return wrote && closed && written == sizeof record;
}

bool runBridgeRequest(const BridgeRecord& request, BridgeRecord& reply) {
    const IString program = bridgeExecutablePath();
    ktOS::FileInfo programInfo;
    // Checked before any temporary file is made, so a missing program fails with nothing to clean
    // up.
    if (program.isEmpty() || ktOS::getFileInfo(program, programInfo).isError() ||
        !programInfo.exists)
        return false;

    const IString requestPath = newTempName();
    if (requestPath.isEmpty())
        return false;
    if (!writeBridgeRecord(request, requestPath)) {
        removeQuietly(requestPath);
        return false;
    }

    // Each argument reaches the bridge program whole, blanks included.
    ktIStringArray command;
    command.pushBack(program);
    command.pushBack(IString(u"/file"));
    command.pushBack(requestPath);
    bool result = bridgeClient::runWithTimeout(command, bridgeTimeout());

    if (result) {
        // runWithTimeout tells only that the program ended in time, not its exit status. A run
        // that failed inside the program shows up here, when the reply file does not hold a whole
        // record.
        result = readBridgeRecord(request.replyPathText(), reply);
        // The reply is already filled in when this comparison fails, so callers may use it only
        // after a true result.
        if (result && isSaveCommand(request.commandText()))
            result = reply.info.width == request.info.width &&
                     reply.info.height == request.info.height &&
                     reply.info.bytesPerPixel == request.info.bytesPerPixel;
    }
    removeQuietly(requestPath);
    return result;
}

bool requestImageSize(const IString& imagePath, int& width, int& height) {
    BridgeRecord request;
    BridgeRecord reply;
    if (!request.setImagePath(imagePath))
        return false;
    const IString replyPath = newTempName();
    if (replyPath.isEmpty())
        return false;
    bool result = request.setCommand(IString(u"GetSize")) && request.setReplyPath(replyPath) &&
                  runBridgeRequest(request, reply);
    if (result) {
        width = reply.info.width;
        height = reply.info.height;
    }
    removeQuietly(replyPath);
    return result;
}

ilImageRef requestOpenImage(const IString& imagePath, BridgeImageInfo* info, CString* formatName) {
    BridgeRecord request;
    BridgeRecord reply;
    if (info)
        request.info = *info;
    if (!request.setImagePath(imagePath))
        return ilImageRef();
    const IString replyPath = newTempName();
    if (replyPath.isEmpty())
        return ilImageRef();
    const bool ran = request.setCommand(IString(u"OpenFromFile")) &&
                     request.setReplyPath(replyPath) && runBridgeRequest(request, reply);
    // The reply file exists from the moment its name was made.
    removeQuietly(replyPath);
    if (!ran)
        return ilImageRef();
    return imageFromBridgeReply(reply, info, formatName);
}

ilImageRef imageFromBridgeReply(const BridgeRecord& reply, BridgeImageInfo* info,
                                CString* formatName) {
    bridgeClient::PixelFile pixels;
    // For a 100 x 50 reply the file must hold 20000 bytes. With 19999 it is WrongSize: still one
    // of ours, hence deleted. A Refused file is left alone.
    switch (pixels.open(reply.info, reply.pixelPathText())) {
    case bridgeClient::PixelFile::Check::Accepted:
        break;
    case bridgeClient::PixelFile::Check::WrongSize:
        pixels.removeFile();
        return ilImageRef();
    case bridgeClient::PixelFile::Check::Refused:
        return ilImageRef();
    }

    const int width = reply.info.width;
    const int height = reply.info.height;
    ilImageRef image(newBridgeImage(width, height));
    // One band buffer is reused for the whole picture, so the extra memory stays at 256 rows
    // whatever the height.
    ilImageRef band(new ilDKMemoryImg(ilSize(width, kBridgeBandRows, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved));
    unsigned char* bandPixels = nullptr;
    if (image && band->validate() == 0)
        bandPixels = pixelMemory(band.get());
    // Dropping the image instead of returning skips the loop but still reaches removeFile below.
    if (!bandPixels)
        image.reset();

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; image && y < height; y += kBridgeBandRows) {
        // The last band may be shorter: a height of 600 gives bands at rows 0, 256 and 512 with
        // 256, 256 and 88 rows.
        const int rows = height - y < kBridgeBandRows ? height - y : kBridgeBandRows;
        if (!pixels.read(bandPixels, rowBytes * static_cast<std::size_t>(rows))) {
            image.reset();
            break;
        }
        if (image->copyRegionFrom(0, y, 0, width, rows, 1, band.get(), 0, 0, 0, nullptr, true) != 0)
            image.reset();
    }
    pixels.removeFile();
    if (image && info)
        *info = reply.info;
    if (image && formatName)
        *formatName = CString(reply.formatNameText().asChar(ktString::Locale));
    return image;
}

bool requestSaveImage(ilImage* image, const IString& targetPath, const CString& formatName,
                      const BridgeImageInfo* options) {
    if (!image || image->validate() != 0)
        return false;
    const int width = image->sizeX;
    const int height = image->sizeY;
    const int channels = image->channels;
    // The raw pixel format has 4 bytes per pixel; any other channel count
    // would hand the bridge program rows of the wrong length.
    if (width < 1 || height < 1 || channels != 4 || image->dataType != DataType::UChar)
        return false;
    const unsigned char* pixels = pixelMemory(image);
    if (!pixels)
        return false;

    BridgeRecord request;
    BridgeRecord reply;
    if (options)
        request.info = *options;
    // Set after the options are copied, so the image's real dimensions replace whatever the
    // caller's options held. The reply is later compared with these values.
    request.info.setSize(width, height);
    request.info.setBytesPerPixel(channels);
    if (!request.setCommand(IString(u"SaveToFile")) || !request.setImagePath(targetPath) ||
        !request.setFormatName(IString(formatName, ktString::Locale)))
        return false;

    const IString pixelPath = newTempName();
    if (pixelPath.isEmpty())
        return false;
    {
        ktOS::File file(pixelPath);
        if (file.open(ktOS::OpenWrite | 32 | 2).isError()) {
            removeQuietly(pixelPath);
            return false;
        }
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        bool wrote = true;
        for (int y = 0; wrote && y < height; ++y) {
            std::size_t count = 0;
            // Row y starts at y x width x 4, so with a width of 10, row 3 starts at byte 120. A
            // short count is a failure even without an error.
            wrote = !file.write(pixels + rowBytes * static_cast<std::size_t>(y), rowBytes, &count)
                         .isError() &&
                    count == rowBytes;
        }
        // close stands first so that it also runs after a failed write; with the operands swapped
        // it would be skipped.
        wrote = !file.close().isError() && wrote;
        if (!wrote) {
            removeQuietly(pixelPath);
            return false;
        }
    }

    const IString replyPath = newTempName();
    const bool result = !replyPath.isEmpty() && request.setPixelPath(pixelPath) &&
                        request.setReplyPath(replyPath) && runBridgeRequest(request, reply);
    // The run has ended by now, so the bridge program no longer needs the pixel file.
    removeQuietly(pixelPath);
    removeQuietly(replyPath);
    return result;
}
