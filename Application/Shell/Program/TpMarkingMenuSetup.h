#pragma once

/// Wires the marking menus into the program: the marking-menu tool as tool
/// 1, its dispatcher as the command entry of menus and hotkeys, the command
/// catalogue behind the brush presets' commands, the canvas's request to
/// open a menu, the menus' image loader and item shadow, and the menu file
/// in the data folder. Called once at start-up, before any menu opens.
void installMarkingMenus();

/// The saved marking menus written to, or read from, the menu file of the
/// data folder.
void saveMarkingMenus();
void loadMarkingMenus();
