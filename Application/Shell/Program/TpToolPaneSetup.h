#pragma once

/// Wires the tool pane into the program: its buttons run commands through
/// the marking-menu tool, the tools switched on and off select its
/// buttons, "DisplayEditors" toggles it and start-up shows it again when
/// "Tool Palette Visible" is set. Called once at start-up, after the tool
/// services are filled.
void installToolPane();
