/*
 * Links the fakes in as test services; another build replaces this definition.
 */
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

namespace agobjtest {

void installTestServices() {
    installSurfaceFakes();
}

} // namespace agobjtest
