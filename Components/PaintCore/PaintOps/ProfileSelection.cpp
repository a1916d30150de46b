/*
 * Compares two profile records, integers first, then every float slot, those past the count
 * included.
 */
#include "Components/PaintCore/PaintOps/ProfileSelection.h"

bool ProfileRecord::operator==(const ProfileRecord& other) const {
    if (count != other.count || kind != other.kind)
        return false;
    for (int i = 0; i < 62; ++i)
        if (!(values[i] == other.values[i]))
            return false;
    return true;
}
