/*
 * Keeps names as length-limited copies and finds types by linear comparison.
 */
#include "Components/PaintCore/Brushes/IdList.h"

#include <cstring>

namespace {

std::string keptName(const char* name) {
    if (!name)
        return std::string();
    return std::string(name, strnlen(name, IdList::kMaxNameBytes));
}

} // namespace

IdList::IdList(const char* name) : name_(keptName(name)) {}

void IdList::addType(const char* name) {
    if (name)
        types_.push_back(keptName(name));
}

bool IdList::hasType(const char* name) const {
    if (!name)
        return false;
    // Cut like the stored names, so a longer name still matches its own entry; names that share
    // their first 127 bytes count as equal.
    const std::string wanted = keptName(name);
    for (const std::string& type : types_)
        if (type == wanted)
            return true;
    return false;
}
