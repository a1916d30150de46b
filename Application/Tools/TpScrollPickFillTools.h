#pragma once

/// Registers the makers of the scroll tool (3), the eye dropper (9) and the
/// two flood fill tools (6, 7) with the tool manager, and has executed
/// scroll events reach the scroll tool of the process's manager. The
/// program calls it at start-up, before the manager is first used.
void registerScrollPickFillTools();
