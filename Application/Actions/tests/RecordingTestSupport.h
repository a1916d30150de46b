/*
 * Supplies what recording tests need to write actions out and build them again.
 * `registerRecordedActions` ties each action name to a `makeRecorded` factory, which creates the
 * action and hands it its parameters and events. Pictures go through `DumpImageService`, whose
 * files hold raw pixels, so `pixelsOf` can compare images byte for byte before and after.
 * `ImageServiceScope` puts that service in place for a test.
 */
#pragma once

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

/// Recorded actions of the file tests and an image service that keeps side
/// files as plain pixel dumps.
namespace actionstest {

/// A simple action with a number, a text and an optional picture.
class RecordedAction : public ktAction {
public:
    bool perform() override { return true; }
    const char* getName() const override { return "TestRecorded"; }
    // Adds its three values to the base class's dictionary. The keys must match those in
    // `setParameters`, or a value is lost on the way back.
    ktDictionary* getParameters() override {
        ktDictionary* parameters = TpActionParameters::startDictionary(ktAction::getParameters());
        TpActionParameters::writeInt(*parameters, u"count", count);
        TpActionParameters::writeString(*parameters, u"label", label);
        TpActionParameters::writeImage(*parameters, u"picture", picture.get());
        return parameters;
    }
    void setParameters(ktDictionary* parameters) override {
        TpActionParameters::readInt(*parameters, u"count", count);
        TpActionParameters::readString(*parameters, u"label", label);
        TpActionParameters::readImage(*parameters, u"picture", picture);
    }
    int32_t count = 0;
    ktString::IString label;
    ilImageRef picture;
};

/// A persistent action as a factory builds it.
class RecordedStroke : public ktPersistentAction {
public:
    // `makeRecorded` uses this constructor, so a rebuilt stroke joins the manager's pending list.
    RecordedStroke() : ktPersistentAction(true) {}
    explicit RecordedStroke(bool pending) : ktPersistentAction(pending) {}
    void handleEvent(ktActionEvent*) override {}
    ktPersistentAction* newInstance() override { return new RecordedStroke(false); }
    const char* getName() const override { return "TestStroke"; }
};

// Needs a default constructor in `Action`. Null parameters leave the fields at their defaults, and
// an empty event list is not passed on. The new action is returned to the caller.
template <class Action>
ktAction* makeRecorded(ktDictionary* parameters, ktDynArrayOf<ktActionEvent*>& events) {
    auto* action = new Action;
    if (parameters)
        action->setParameters(parameters);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

// The names must equal what `getName` returns in the two classes, since that is how a recorded
// action finds its factory.
inline void registerRecordedActions() {
    ktActionRegistry::instance().registerFactory("TestRecorded", &makeRecorded<RecordedAction>);
    ktActionRegistry::instance().registerFactory("TestStroke", &makeRecorded<RecordedStroke>);
}

/// A 4-channel image of w x h with pixels seed, seed + 1, ...
inline ilImageRef testImage(int32_t w, int32_t h, uint32_t seed) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    auto* words = static_cast<uint32_t*>(image->getBuffer());
    // The arithmetic wraps at 32 bits. Seed 0 gives 0, 40503, 81006 and so on; another seed shifts
    // the whole series.
    for (int32_t i = 0; i < w * h; ++i)
        words[i] = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
    return ilImageRef(image);
}

// Gives an empty string for null or for an image that is not held in memory. It counts 4 bytes per
// pixel, so it suits 4-channel byte images only.
inline std::string pixelsOf(ilImage* image) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    if (!memory)
        return std::string();
    memory->validate();
    const ilSize size = memory->getSize();
    return std::string(static_cast<const char*>(memory->getBuffer()),
                       static_cast<size_t>(size.x) * size.y * 4);
}

/// Side files as "TESTIMG", width, height and the pixel words.
class DumpImageService : public ktImageFileService {
public:
    // Set by a test to make every write report failure without touching the file.
    bool failWrites = false;

    void readImage(ilImageRef& image, const ktString::IString& fileName,
                   ktString::CString& formatName, ImageFileInfo*) override {
        // Cleared first, so each early return below leaves the caller with no image and
        // `formatName` untouched.
        image = ilImageRef();
        std::ifstream in(utf8(fileName), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int32_t w = 0;
        int32_t h = 0;
        if (bytes.size() < 15 || bytes.compare(0, 7, "TESTIMG") != 0)
            return;
        std::memcpy(&w, bytes.data() + 7, 4);
        std::memcpy(&h, bytes.data() + 11, 4);
        // The limits are checked before the size is computed, which keeps the product small. A 2 x
        // 3 picture must be exactly 15 + 24 = 39 bytes.
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
            bytes.size() != 15 + static_cast<size_t>(w) * h * 4)
            return;
        // Serves only to get a buffer of the right size; its pixels are overwritten next.
        ilImageRef made = testImage(w, h, 0);
        std::memcpy(static_cast<ilDKMemoryImg*>(made.get())->getBuffer(), bytes.data() + 15,
                    bytes.size() - 15);
        image = made;
        formatName = ktString::CString("TIFF");
    }
    bool writeImage(ilImage* image, const ktString::IString& fileName, const ktString::CString&,
                    int32_t) override {
        if (failWrites || !image)
            return false;
        const std::string pixels = pixelsOf(image);
        const ilSize size = image->getSize();
        std::ofstream out(utf8(fileName), std::ios::binary);
        out.write("TESTIMG", 7);
        // The sizes are written in the machine's own byte order and read back the same way.
        out.write(reinterpret_cast<const char*>(&size.x), 4);
        out.write(reinterpret_cast<const char*>(&size.y), 4);
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        // If the file could not be opened, the writes above do nothing and this gives false.
        return static_cast<bool>(out);
    }
};

/// Installs the service for the life of the object.
class ImageServiceScope {
public:
    // Notes the former service before replacing it, so scopes can be nested. The service is not
    // owned and must outlive this object.
    explicit ImageServiceScope(ktImageFileService* service)
        : previous_(ktImageFileService::installed()) {
        ktImageFileService::install(service);
    }
    ~ImageServiceScope() { ktImageFileService::install(previous_); }
    ImageServiceScope(const ImageServiceScope&) = delete;
    ImageServiceScope& operator=(const ImageServiceScope&) = delete;

private:
    ktImageFileService* previous_;
};

} // namespace actionstest
