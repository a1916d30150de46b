/*
 * Keeps one input creation table in a function-local static, built on first use; set overwrites
 * all of it.
 */
#include "Application/Shell/Win32/TpWin32InputFactory.h"

namespace {

TpWin32InputFactory& inputFactoryTable() {
    static TpWin32InputFactory table;
    return table;
}

} // namespace

void TpWin32InputFactory::set(const TpWin32InputFactory& factory) {
    inputFactoryTable() = factory;
}

const TpWin32InputFactory& TpWin32InputFactory::current() {
    return inputFactoryTable();
}
