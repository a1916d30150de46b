#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

namespace agobjtest {

// The object-class tests run again with the surface algorithms filling
// every entry they provide; entries still missing keep the fakes.
void installTestServices() {
    installSurfaceFakes();
    ag_algorithms_register_services();
}

} // namespace agobjtest
