/*
 * Passes a name and its factory to the process-wide registry while a static object is constructed.
 */
#include "Components/Base/Values/ktActionFactoryRegistrar.h"

ktActionFactoryRegistrar::ktActionFactoryRegistrar(const ktString::CString& name,
                                                   ktActionFactory factory) {
    (void)ktActionRegistry::instance().registerFactory(name, factory);
}
