// A registrar in a translation unit of its own: its static initialiser may
// run before or after those of the other test files.
#include "Components/Base/Values/ktActionFactoryRegistrar.h"

#include "Components/Base/Values/tests/ktActionFactoryRegistrarTestSupport.h"

namespace {

ktAction* makeActualSize(ktDictionary*, ktDynArrayOf<ktActionEvent*>&) {
    registrartest::calls.push_back("ActualSize");
    return nullptr;
}

const ktActionFactoryRegistrar actualSizeRegistrar(ktString::CString("ActualSize"),
                                                   &makeActualSize);

} // namespace
