/*
 * Gives ilDKMemoryImg a separate type name and type node; both constructors just forward to the
 * base, which holds the pixels and does the filtering in convolve.
 */
#include "Components/PaintCore/Memory/ilConvolutionImg.h"

const ilTypeNode ilConvolutionImg::typeNode = {"ilConvolutionImg", &ilDKMemoryImg::typeNode};

ilConvolutionImg::ilConvolutionImg(const ilSize& size, int32_t type, int32_t ord)
    : ilDKMemoryImg(size, type, ord) {}

ilConvolutionImg::ilConvolutionImg(ilImage* src) : ilDKMemoryImg(src) {}

ilConvolutionImg::~ilConvolutionImg() = default;

const char* ilConvolutionImg::getTypeName() const {
    return "Convolution Image";
}

const ilTypeNode* ilConvolutionImg::getTypeChain() const {
    return &typeNode;
}
