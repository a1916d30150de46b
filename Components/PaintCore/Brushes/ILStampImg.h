#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/StampFill.h"
#include "Components/PaintCore/Brushes/StampMatrix.h"
#include "Components/PaintCore/Memory/Observer.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

class ProfileLut;
class Stamp;

/// The image of one stamp: 8-bit pixels whose values are the stamp's
/// coverage times its colour (a one-pixel colour through a ramp, or a
/// colour image), optionally times a texture. Renderers blit it through the
/// paint operations; they never draw the stamp themselves.
///
/// It watches its stamp and records what each change invalidates; the
/// next validation rebuilds only that (radius LUT, profile LUT, colour ramp,
/// scaled profile, matrix, size) and the next pixel access (readRegion,
/// copyRegion, requestPages) computes the pixels once, with one of eight
/// fill routines. Size: 2 ceil(hypot(m00, m01)) + 1 by 2 ceil(hypot(m10,
/// m11)) + 1 of the quantised stamp matrix; channels, colour model and
/// coordinate space those of the colour image. Callers cannot set the data
/// type, order, sizes or channel count (29).
///
/// Status 18 when the stamp's paint source has no image: it stays, and
/// every later access returns it.
/// Ownership: holds one reference on its stamp and its profile LUT.
/// Threads: the painting thread; two stamp images must not update at once
/// (the stamp tables are process-wide).
class ILStampImg : public ilDKMemoryImg, public Observer {
public:
    ILStampImg();
    explicit ILStampImg(Stamp* stamp);
    /// With a quantised matrix given (the stamp image cache passes its key's).
    ILStampImg(Stamp* stamp, const StampMatrix& matrix);
    ~ILStampImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    /// Follows another stamp (the current one again does nothing); the
    /// matrix is the given one or computed from the stamp.
    void setStamp(Stamp* stamp, const StampMatrix* matrix = nullptr);
    Stamp* stamp() const { return stamp_; }

    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                       const PixelLayout* layout, bool intoThis) override;
    int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count) override;

    /// Computes the pixels now with the chosen routine; the result becomes
    /// the image's status.
    int32_t render();

    void observableChanged(Observable* observable) override;

    // State, for the renderers and for tests (validate first).
    const StampMatrix& matrix() const { return matrix_; }
    bool matrixValid() const { return matrixValid_; }
    int32_t fillRoutine() const { return fillRoutine_; }
    int32_t tableOffset() const { return tableOffset_; }
    int32_t tableIndex() const { return tableIndex_; }
    int32_t lutSize() const { return lutSize_; }
    const uint16_t* radiusLut() const { return radiusLut_; }
    const uint16_t* scaledProfile() const { return scaledProfile_; }
    ProfileLut* profileLut() const { return profileLut_; }
    const uint8_t* colourRamp() const { return colourRamp_; }
    int32_t rampChannels() const { return rampChannels_; }
    bool fastPath() const { return fastPath_; }
    bool needsRender() const { return needsRender_; }
    int32_t byteSize() const { return byteSize_; }
    /// What the fill routines read and write now.
    StampFillInputs fillInputs();

    static constexpr int32_t kRadiusLutEntries = 4096;
    static constexpr int32_t kScaledProfileEntries = 5816;

protected:
    void update() override;

private:
    void construct();
    /// Validates, then renders when needed; the image's status.
    int32_t prepareForAccess();
    void setUpRadius();
    void buildScaledProfile();
    void buildColourRamp(ilImage* colour);
    void freeRamp();
    void chooseFillRoutine(ilImage* colour);
    void markChanged();

    Stamp* stamp_ = nullptr;
    StampMatrix matrix_;
    bool matrixValid_ = false;
    int32_t fillRoutine_ = 0;
    int32_t tableOffset_ = 0;
    ProfileLut* profileLut_ = nullptr;
    const uint16_t* profileRows_ = nullptr;
    uint16_t* radiusLut_ = nullptr;
    uint16_t* scaledProfile_ = nullptr;
    uint8_t* colourRamp_ = nullptr;
    int32_t rampChannels_ = 0;
    bool fastPath_ = false;
    bool needsRender_ = true;
    bool colourDirty_ = true;
    bool tableDirty_ = true;
    bool radiusDirty_ = true;
    bool profileDirty_ = true;
    int32_t pixelStride_ = 0;
    int32_t rowStride_ = 0;
    int32_t planeStride_ = 0;
    int32_t channelStride_ = 0;
    int32_t byteSize_ = 0;
    int32_t tableIndex_ = -1;
    int32_t lutSize_ = -1;
};
