/*
 * Caches the image of an owned generator and keeps a process-wide table from class name to maker.
 * image asks the generator again when the controller is dirty or nothing is cached, and smartImage
 * wraps the result. The built-in entry is added on the first setGeneratorByName call, which the
 * constructors, copyFrom and clear all make. Without a generator, image and smartImage return
 * null.
 */
#include "Components/PaintCore/Brushes/ImageGntrController.h"

#include <map>
#include <new>

#include "Components/PaintCore/Brushes/ImageGenerator.h"
#include "Components/PaintCore/Brushes/ImageGeneratorSolid.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// A function-local static is built on first use, so registration also works while other globals
// are still being constructed.
std::map<std::string, ImageGntrController::GeneratorMaker>& registry() {
    static std::map<std::string, ImageGntrController::GeneratorMaker> makers;
    return makers;
}

bool builtInsRegistered = false;

ImageGenerator* makeSolidGenerator(ImageGntrController* owner) {
    return new (std::nothrow) ImageGeneratorSolid(owner);
}

} // namespace

ImageGntrController::ImageGntrController() : ImageGntrController(ImageGeneratorSolid::kClassName) {}

ImageGntrController::ImageGntrController(const char* className) {
    (void)setGeneratorByName(className);
}

ImageGntrController::~ImageGntrController() {
    clear();
    delete generator_;
}

bool ImageGntrController::setGeneratorByName(const char* /*className*/) {
    if (!builtInsRegistered) {
        // Set before the host is called, so a host that makes controllers or calls back into this
        // function does not start registration again.
        builtInsRegistered = true;
        registerGenerator(ImageGeneratorSolid::kClassName, makeSolidGenerator);
        // The host's hook for registering generator kinds of its own.
        if (auto notice = paintCoreContext().host().imageGeneratorNotice)
            notice(this);
    }
    // Kinds are registered, but no controller is ever given a generator by
    // name.
    return false;
}

const char* ImageGntrController::generatorName() const {
    return generator_ ? generator_->name() : nullptr;
}

ilImage* ImageGntrController::image(int32_t width, int32_t height) {
    if (generator_ && (dirty_ || !cachedImage_)) {
        ilImage* fresh = generator_->generate(width, height);
        // The new image is referenced before the old one is released, so a generator that returns
        // the same image again does not lose it.
        if (fresh)
            fresh->ref();
        releaseCachedImage();
        cachedImage_ = fresh;
        dirty_ = false;
    }
    return cachedImage_;
}

ilSmartImage* ImageGntrController::smartImage(int32_t width, int32_t height) {
    ilImage* source = image(width, height);
    if (!source)
        return nullptr;
    return new (std::nothrow) ilSmartImage(source);
}

bool ImageGntrController::differs(const ImageGntrController* other) const {
    if (!other)
        return true;
    const char* mine = generatorName();
    const char* theirs = other->generatorName();
    // Two controllers without generators count as equal, and one with and one without differ. Past
    // this point both generators exist, which the final call relies on.
    if (!mine || !theirs)
        return (mine == nullptr) != (theirs == nullptr);
    if (std::string(mine) != theirs)
        return true;
    return generator_->differs(other->generator_);
}

void ImageGntrController::copyFrom(const ImageGntrController& other) {
    (void)setGeneratorByName(other.generatorName());
    if (generator_ && other.generator_) {
        generator_->copyFrom(*other.generator_);
        // A generator's copyFrom also takes over the source's owner, so the owner is set back to
        // this controller.
        generator_->setOwner(this);
    }
    releaseCachedImage();
    dirty_ = true;
}

void ImageGntrController::clear() {
    (void)setGeneratorByName("");
    releaseCachedImage();
}

ImageGntrController::GeneratorMaker ImageGntrController::registeredMaker(const char* className) {
    if (!className)
        return nullptr;
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : it->second;
}

void ImageGntrController::registerGenerator(const char* className, GeneratorMaker maker) {
    if (className)
        registry()[className] = maker;
}

void ImageGntrController::resetRegistryForTesting() {
    registry().clear();
    builtInsRegistered = false;
}

void ImageGntrController::releaseCachedImage() {
    if (cachedImage_)
        cachedImage_->unref();
    cachedImage_ = nullptr;
}
