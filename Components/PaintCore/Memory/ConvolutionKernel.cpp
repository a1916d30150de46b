/*
 * Holds a square set of filter weights, built as an unsharp mask from three parameters or copied
 * from a caller, plus a 16-bit copy for integer filters. A parameter change runs build() and new
 * caller weights run takeWeights(); both end in makeFixedPoint(), so the two arrays stay in step.
 * Either path may free the arrays, so pointers from the getters must not be kept across a change.
 */
#include "Components/PaintCore/Memory/ConvolutionKernel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Components/Base/Utility/ktMemory.h"

namespace {
constexpr float kMinSigma = 0.00001f;
// Just under 32767 / 2048, so a weight that passes still fits int16_t after scaling.
constexpr double kFixedLimit = 15.999510765075684;
} // namespace

ConvolutionKernel::ConvolutionKernel(float sharpness, float radius, float sigma)
    : sharpness_(sharpness), radius_(radius < 0.0f ? 0.0f : radius),
      sigma_(sigma < kMinSigma ? kMinSigma : sigma) {
    build();
}

ConvolutionKernel::ConvolutionKernel(const float* weights, int32_t size) {
    takeWeights(weights, size);
}

ConvolutionKernel::ConvolutionKernel(const ConvolutionKernel& other)
    : size_(other.size_), built_(other.built_), sharpness_(other.sharpness_),
      radius_(other.radius_), sigma_(other.sigma_) {
    if (other.weights_ && size_ > 0) {
        const size_t bytes = size_t(size_) * size_t(size_) * sizeof(float);
        weights_ = static_cast<float*>(ktMalloc(bytes));
        if (weights_)
            std::memcpy(weights_, other.weights_, bytes);
    }
    makeFixedPoint();
}

ConvolutionKernel::~ConvolutionKernel() {
    if (weights_)
        ktFree(weights_);
    if (fixedWeights_)
        ktFree(fixedWeights_);
    weights_ = nullptr;
    fixedWeights_ = nullptr;
    size_ = 0;
}

// The old array is freed before the copy, so weights must not point into this kernel's own array.
void ConvolutionKernel::takeWeights(const float* weights, int32_t size) {
    if (weights_)
        ktFree(weights_);
    weights_ = nullptr;
    size_ = 0;
    if (weights && size > 0) {
        const size_t bytes = size_t(size) * size_t(size) * sizeof(float);
        weights_ = static_cast<float*>(ktMalloc(bytes));
        if (weights_) {
            std::memcpy(weights_, weights, bytes);
            size_ = size;
        }
    }
    // These values do not describe the caller's weights. A later setSharpness() or other parameter
    // setter builds from them and replaces those weights: radius 1.5 gives side 3, whatever the
    // side was.
    sharpness_ = 0.5f;
    radius_ = 1.5f;
    sigma_ = 0.33333334f;
    built_ = false;
    makeFixedPoint();
}

void ConvolutionKernel::setWeights(const float* weights, int32_t size) {
    takeWeights(weights, size);
}

void ConvolutionKernel::setSharpness(float sharpness) {
    sharpness_ = sharpness;
    build();
}

void ConvolutionKernel::setRadius(float radius) {
    radius_ = radius < 0.0f ? 0.0f : radius;
    build();
}

void ConvolutionKernel::setSigma(float sigma) {
    sigma_ = sigma < kMinSigma ? kMinSigma : sigma;
    build();
}

void ConvolutionKernel::build() {
    const int32_t size = 2 * int32_t(radius_) + 1;
    if (size != size_ || !weights_) {
        if (weights_)
            ktFree(weights_);
        weights_ = static_cast<float*>(ktMalloc(size_t(size) * size_t(size) * sizeof(float)));
        size_ = weights_ ? size : 0;
        if (!weights_) {
            makeFixedPoint();
            return;
        }
    }
    const int32_t n = size * size;
    if (sharpness_ == 0.0f || radius_ == 0.0f) {
        for (int32_t i = 0; i < n; ++i)
            weights_[i] = 0.0f;
        // The side is odd, so n / 2 is the centre: entry 4 of 9 for side 3.
        weights_[n / 2] = 1.0f;
    } else {
        const float s = radius_ * sigma_;
        const float d = -0.5f / (s * s);
        const int32_t half = size / 2;
        float sum = 0.0f;
        int32_t i = 0;
        for (int32_t j = -half; j <= half; ++j) {
            for (int32_t k = -half; k <= half; ++k) {
                const float w = std::exp(d * float(j * j + k * k));
                weights_[i++] = w;
                sum += w;
            }
        }
        // Scaling makes the Gaussian part sum to -sharpness; adding sharpness + 1 at the centre
        // brings the total to 1 apart from rounding, so flat areas keep their level. With
        // sharpness -1 the centre gains nothing and the plain normalised Gaussian remains.
        const float e = -sharpness_ / sum;
        for (i = 0; i < n; ++i)
            weights_[i] *= e;
        weights_[n / 2] += sharpness_ + 1.0f;
    }
    makeFixedPoint();
    built_ = true;
}

// The old copy goes first, so every early return leaves a null pointer and not weights from an
// earlier state.
void ConvolutionKernel::makeFixedPoint() {
    if (fixedWeights_)
        ktFree(fixedWeights_);
    fixedWeights_ = nullptr;
    if (!weights_ || size_ <= 0)
        return;
    const int32_t n = size_ * size_;
    for (int32_t i = 0; i < n; ++i) {
        const double w = weights_[i];
        // Written as a negated range test so that a weight that is not a number is refused too.
        if (!(w > -kFixedLimit && w < kFixedLimit))
            return;
    }
    fixedWeights_ = static_cast<int16_t*>(ktMalloc(size_t(n) * sizeof(int16_t)));
    if (!fixedWeights_)
        return;
    // Truncates toward zero: 0.3333 becomes 682. A weight of 1 becomes 2048, for which the
    // fixed-point filters compute (s x 128 x 2048) >> 16 = 4 s, and their final >> 2 returns s.
    for (int32_t i = 0; i < n; ++i)
        fixedWeights_[i] = int16_t(int32_t(weights_[i] * 2048.0f));
}

// The caller provides room for getSize() squared floats.
void ConvolutionKernel::copyWeightsTo(float* out) const {
    if (!out || !weights_)
        return;
    std::memcpy(out, weights_, size_t(size_) * size_t(size_) * sizeof(float));
}

void ConvolutionKernel::print() const {
    std::printf("Sharpness = %f, radius = %f, sigma = %f, Size = %dx%d\n", double(sharpness_),
                double(radius_), double(sigma_), size_, size_);
    for (int32_t r = 0; r < size_ && weights_; ++r) {
        for (int32_t c = 0; c < size_; ++c) {
            const float w = weights_[r * size_ + c];
            std::printf(w < 0.5f ? " %f" : "  %f", double(w));
        }
        std::printf("\n");
    }
    std::printf("\n");
}
