#pragma once

/// The build identifier: 12 digits, year, month, day, hour and minute of the
/// build, NUL-terminated. The version manager reads it. It holds the text
/// from static initialisation on; `initBuildStamp` writes it again.
extern char buildStamp[13];
void initBuildStamp();
