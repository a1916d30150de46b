#pragma once

#include <cstdint>

/// A square convolution kernel: the unsharp mask (1 + sharpness) x identity
/// - sharpness x (normalised Gaussian of sigma x radius) of side 2 x
/// (radius truncated) + 1, or weights given by the caller. A sharpness of -1
/// stands for the plain blur, which filters with stacked box averages and
/// ignores the weights. Keeps a 16-bit fixed-point copy of the weights
/// (scale 2048) when every weight lies strictly within +-15.999511.
/// Owns its arrays; a value on its user's stack or heap.
/// Threads: no shared state.
class ConvolutionKernel {
public:
    /// Radius below 0 becomes 0, sigma below 0.00001 becomes 0.00001; then
    /// the weights are built.
    ConvolutionKernel(float sharpness, float radius, float sigma);
    /// Copies size x size caller weights (sharpness 0.5, radius 1.5, sigma
    /// 1/3 recorded).
    ConvolutionKernel(const float* weights, int32_t size);
    ConvolutionKernel(const ConvolutionKernel& other);
    ConvolutionKernel& operator=(const ConvolutionKernel&) = delete;
    ~ConvolutionKernel();

    void setWeights(const float* weights, int32_t size);
    void setSharpness(float sharpness);
    void setRadius(float radius);
    void setSigma(float sigma);

    /// Rebuilds the weights from sharpness, radius and sigma.
    void build();
    /// Rebuilds the fixed-point copy (null when a weight is out of range).
    void makeFixedPoint();

    float getSharpness() const { return sharpness_; }
    float getRadius() const { return radius_; }
    float getSigma() const { return sigma_; }
    int32_t getSize() const { return size_; }
    bool isBuilt() const { return built_; }
    const float* getWeights() const { return weights_; }
    const int16_t* getFixedWeights() const { return fixedWeights_; }
    /// Copies size x size floats into out; nothing for a null out or no
    /// weights.
    void copyWeightsTo(float* out) const;
    /// Prints the parameters and the weight rows to standard output.
    void print() const;

private:
    void takeWeights(const float* weights, int32_t size);

    float* weights_ = nullptr;
    int16_t* fixedWeights_ = nullptr;
    int32_t size_ = 0;
    bool built_ = false;
    float sharpness_ = 0.0f;
    float radius_ = 0.0f;
    float sigma_ = 0.00001f;
};
