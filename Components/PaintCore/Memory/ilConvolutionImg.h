#pragma once

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

/// The memory image that callers create to blur or sharpen a region: copy
/// the region (with a margin) in, call convolve, copy the result out. Adds
/// only its type name "Convolution Image".
/// Threads: as ilDKMemoryImg.
class ilConvolutionImg : public ilDKMemoryImg {
public:
    ilConvolutionImg(const ilSize& size, int32_t dataType, int32_t order);
    /// Takes the attributes and pixels of another image.
    explicit ilConvolutionImg(ilImage* src);
    ~ilConvolutionImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;
};
