#include "Components/PaintCore/Memory/ResampleTable.h"

#include "Components/Base/Utility/ktMemory.h"

ResampleTable::~ResampleTable() {
    reset();
}

void ResampleTable::reset() {
    if (data)
        ktFree(data);
    data = nullptr;
    dstStart = dstEnd = 0;
    srcFrom = srcTo = 0;
}

void ResampleTable::setScale(float s) {
    if (s != scale) {
        reset();
        scale = s;
    }
}
