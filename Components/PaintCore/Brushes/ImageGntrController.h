#pragma once

#include <cstdint>
#include <string>

class ilImage;
class ilSmartImage;
class ImageGenerator;

/// Owns an image generator chosen by class name and hands out the image it
/// produces, made again only when the generator's parameters changed (the
/// controller is then dirty). The shape parameters hold two.
///
/// Generators are registered by class name with a maker on the first
/// setGeneratorByName of the process (the solid generator, then whatever
/// the host registers when its generator notice entry is called with the
/// controller), but a controller never
/// looks a name up: setGeneratorByName answers false and leaves the
/// generator as it is, so controllers hand out no image.
/// Ownership: owns its generator and one reference on the cached image.
/// Threads: the painting thread.
class ImageGntrController {
public:
    /// Makes a generator owned by the given controller.
    using GeneratorMaker = ImageGenerator* (*)(ImageGntrController* owner);

    /// A controller for "ImageGeneratorSolid".
    ImageGntrController();
    explicit ImageGntrController(const char* className);
    virtual ~ImageGntrController();
    ImageGntrController(const ImageGntrController&) = delete;
    ImageGntrController& operator=(const ImageGntrController&) = delete;

    /// Registers the built-in generators on the first call of the process;
    /// always answers false with the generator unchanged.
    bool setGeneratorByName(const char* className);
    /// The generator's instance name, or null without a generator.
    const char* generatorName() const;
    ImageGenerator* generator() const { return generator_; }

    /// The generator's image for the size, made again when dirty or when none
    /// is cached; null without a generator or image. Not counted.
    ilImage* image(int32_t width, int32_t height);
    /// The image wrapped in a new smart image (no reference held), or null.
    ilSmartImage* smartImage(int32_t width, int32_t height);

    /// True when other is null or the generators differ by name or by
    /// parameters; two controllers without generators do not differ.
    virtual bool differs(const ImageGntrController* other) const;
    /// Takes other's generator kind and parameters; the cached image is
    /// dropped and the controller is dirty.
    void copyFrom(const ImageGntrController& other);
    /// No generator kind chosen any more; the cached image is dropped.
    void clear();

    /// The generator's parameters changed: the next image is made anew.
    void markDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }

    /// The maker registered under the class name, or null. Nothing in the
    /// controller consults it.
    static GeneratorMaker registeredMaker(const char* className);
    /// Registers a maker under a class name (a later one replaces it).
    static void registerGenerator(const char* className, GeneratorMaker maker);
    /// Forgets the registrations, so that the next setGeneratorByName
    /// registers again. Tests only.
    static void resetRegistryForTesting();

private:
    void releaseCachedImage();

    ImageGenerator* generator_ = nullptr;
    bool dirty_ = true;
    ilImage* cachedImage_ = nullptr;
};
