#pragma once

/// The paged store's diagnostics: the messages it prints ("OXR:" and its
/// other prefixes), the switch for its expensive list checks, and the flag
/// that its consistency checks set.
///
/// A failed check only sets consistencyFailure; the operation carries on.
/// Once the flag is set, pages are no longer evicted, no further check is
/// compared, and the swap files are kept at exit so that they can be
/// examined.
/// Threads: the store is used by one thread at a time; the flags are plain.

/// 0 until the first failed check, then 1 for the rest of the process.
extern int consistencyFailure;
/// -1 until the first page cache reads the environment; 1 when
/// "TAMRO_DK_SMARTIMAGE_CHECKING" exists, else 0. While 1 the cache walks its
/// lists after every change and marks fresh and freed buffers.
extern int smartImageChecking;
/// 0 when "TAMRO_DK_USE_OLD_IMAGEID" existed when a page cache was made.
extern int useNewImageId;

/// Records a failed check unless condition holds; returns condition.
inline bool checkConsistency(bool condition) {
    if (!condition && consistencyFailure == 0)
        consistencyFailure = 1;
    return condition;
}

/// Clears the flag. Tests only: the program never clears it.
void resetConsistencyFailureForTesting();

/// Prints one diagnostic to standard output (or to the installed sink).
void oxrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Receives every printed diagnostic instead of standard output; null
/// restores standard output. Returns the previous sink.
using OXRPrintSink = void (*)(const char* text, void* context);
OXRPrintSink setOXRPrintSink(OXRPrintSink sink, void* context);

/// Prints the message and stops the process: for the states the store
/// cannot go on from (no memory for its own records).
[[noreturn]] void oxrFatal(const char* message);
