#pragma once

/// Answers to "is the system this Windows version or later", for the
/// features that depend on it. The program behaves as on a current system:
/// the answers are those of Windows 10 (version 10.0), the newest the
/// program knows, unless the environment variable PLAT_WINDOWS_VERSION
/// names another as "major.minor" (6.1 for Windows 7: the canvas then takes
/// the pen through the tablet library rather than pointer messages). Each named test computes its
/// answer once and keeps it. Threads: any; a first call from two threads computes the same answer
/// twice, which is harmless.

/// Configures the version the program answers as (tests answer as an
/// older system); the cached answers are computed again afterwards.
/// Windows 10 (10.0) until called.
void setWindowsVersion(unsigned major, unsigned minor);
/// True when the system's version is above major, or equal to it with a
/// minor version of at least minor. Not cached.
bool isWindowsVersionAtLeast(unsigned major, unsigned minor);
/// 5.1 or later.
bool isWindowsXPOrLater();
/// 6.0 or later.
bool isWindowsVistaOrLater();
/// 6.1 or later.
bool isWindows7OrLater();
/// 6.2 or later.
bool isWindows8OrLater();
/// 6.3 or later.
bool isWindows81OrLater();
/// XP or later and a pen digitiser is present; no pen is detected yet, so
/// false unless configured.
bool isTabletPC();
/// Configures whether a pen digitiser counts as present (tests of the ink
/// input); the cached Tablet PC answer is computed again afterwards.
void setPenDigitizerPresent(bool present);
