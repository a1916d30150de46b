#pragma once

#include "Components/Base/Values/ktActionRegistry.h"

/// Registers an action class under its name before the program's entry
/// function runs. An action class defines one object of this class with
/// static storage duration, built from the action's name and factory:
///
///     static ktActionFactoryRegistrar undoRegistrar("Undo", &makeUndoAction);
///
/// The constructor hands the pair to `ktActionRegistry::instance()`, which is
/// built by whichever registration comes first. The object holds nothing and
/// is never used again; a later registration of the same name replaces the
/// factory.
///
/// Threads: static initialisation only.
class ktActionFactoryRegistrar {
public:
    ktActionFactoryRegistrar(const ktString::CString& name, ktActionFactory factory);
};
