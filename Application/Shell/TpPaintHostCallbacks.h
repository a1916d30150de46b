#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

class TpPaintCoreView;

/// What the application's host entries need from code above this library
/// (the document's views, the tool manager, the layer pane and editor, the
/// canvas view controller), filled by that code at start-up. An empty entry
/// does nothing or answers false; without a view factory entry 22 makes no
/// view.
struct TpPaintHostHooks {
    /// Entry 22: a new view for the stack handle and viewer parameters,
    /// holding no reference yet (the stack takes the first), or null.
    TpPaintCoreView* (*createLayerStackView)(int32_t stackHandle, ViewerParms* parms) = nullptr;
    /// Entry 37: makes sure the tool manager exists.
    void (*ensureToolManager)() = nullptr;
    /// Entry 39: the layers editor refreshes (set only while one exists).
    void (*refreshLayersEditor)() = nullptr;
    /// Entry 39: the layer pane refreshes its rows.
    void (*refreshLayerPane)() = nullptr;
    /// Entry 64: whether the current canvas view controller holds back its
    /// display updates.
    bool (*areViewUpdatesHeld)() = nullptr;
};

/// The process's hooks, written by the program's start-up.
TpPaintHostHooks& paintHostHooks();

/// Fills the application's host table, runs its entry 17 once and copies
/// all 65 entries into the paint manager's live table. Called once at
/// start-up, before the paint manager's init.
void installPaintHostCallbacks();

/// The application's table as installPaintHostCallbacks fills it (empty
/// before the first call).
const PaintHostCallbacks& applicationPaintHostCallbacks();

/// How often entry 17 ran (it does nothing else).
int32_t paintHostSpare17Calls();

/// The number of host timer slots (entry 8 answers 1..256).
inline constexpr int32_t kPaintHostTimerSlots = 256;
