/*
 * Fills the four words with the 16 bytes libuuid generates, copied in memory order.
 */
#include "Components/Base/OS/ktOSUuid.h"

#include <cstring>
#include <uuid/uuid.h>

namespace ktOS {

bool Uuid::generate() {
    uuid_t value;
    uuid_generate(value);
    static_assert(sizeof value == sizeof(uint32_t[4]));
    std::memcpy(words, value, sizeof words);
    return isSet();
}

} // namespace ktOS
