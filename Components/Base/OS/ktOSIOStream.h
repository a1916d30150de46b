#pragma once

#include "Components/Base/Utility/ktUtilError.h"

#include <cstddef>

namespace ktOS {

/// Abstract byte stream of the file layer.
class IOStream {
public:
    virtual ~IOStream() = default;
    /// Reads up to size bytes; the count read is stored when count is given.
    virtual ktUtil::Error read(void* buffer, std::size_t size, std::size_t* count) = 0;
    /// Writes size bytes; the count written is stored when count is given.
    virtual ktUtil::Error write(const void* buffer, std::size_t size, std::size_t* count) = 0;
};

} // namespace ktOS
