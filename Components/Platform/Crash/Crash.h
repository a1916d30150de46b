#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstddef>
#include <cstdint>

/// The hooks of the crash-report client: fatal signals turned into calls of
/// one unhandled-exception filter, and the calls that filter may make while
/// the process is failing.
///
/// Fatal signals are SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. While a
/// filter is set they are caught on an alternate signal stack (made for the
/// thread that sets the filter; other threads call
/// `platCrashPrepareThread` for one of their own), with all five blocked
/// while the filter runs. The filter is called once per process, in the
/// faulting thread: a second thread that faults meanwhile waits for the
/// process to end, and a fatal signal raised inside the filter ends the
/// process at once.
///
/// What the filter answers:
/// - `EXCEPTION_EXECUTE_HANDLER`: the signal's default disposition is put
///   back and the signal raised again, so the process ends by the original
///   signal (exit status and core dump stay truthful);
/// - anything else: the disposition that was in force before the filter was
///   first set (a sanitizer's handler, say) receives the signal; a default or
///   ignored disposition ends the process as above.
///
/// Every call marked "signal-safe" below uses only async-signal-safe system
/// calls and static storage: no allocation (the heap's lock may be held by
/// the faulting code), no standard I/O, no locks of ours. The stack is walked
/// with libunwind in local mode without caching; symbol names are resolved
/// after the walk by a helper program (`CERSymbolize`, linked with libdw)
/// started in a process of its own, since resolving needs the heap.
///
/// Threads: `SetUnhandledExceptionFilter` from one thread at a time (the UI
/// thread); the signal-safe calls from the filter.


/// The fault as the filter sees it. The first three fields have their
/// customary meaning; the rest are what the signal told.
struct EXCEPTION_RECORD {
    /// The customary code of the fault (table below).
    DWORD ExceptionCode;
    /// `EXCEPTION_NONCONTINUABLE`: a fatal signal cannot be resumed here.
    DWORD ExceptionFlags;
    /// The instruction pointer at the fault.
    void* ExceptionAddress;
    int signalNumber;
    /// The signal's `si_code`.
    int signalCode;
    /// The signal's `si_addr`: the faulting memory address for SIGSEGV and
    /// SIGBUS, the faulting instruction for SIGILL and SIGFPE.
    void* faultAddress;
    /// Kernel id of the faulting thread.
    int threadId;
};

/// The fault and the processor state at the fault (`ContextRecord` points
/// at the signal's `ucontext_t`; null when there is none).
struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    void* ContextRecord;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);

inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr DWORD EXCEPTION_NONCONTINUABLE = 1;

// Codes by signal: SIGSEGV an access violation; SIGBUS an in-page error;
// SIGILL an illegal instruction; SIGFPE an integer division by zero (or
// overflow, by its si_code) or a floating-point fault; SIGABRT the fatal
// application exit that abort() reports.
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015u;

/// Sets the filter and answers the one set before (null at first). Setting
/// a filter while none is set installs the signal handlers (and the calling
/// thread's alternate stack); setting null puts back the dispositions that
/// were in force before. Nothing else in the process is changed: another
/// library may still replace the handlers later.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

/// Gives the calling thread an alternate signal stack (1 MiB with a guard
/// page below it) so that a fault caused by running out of its own stack
/// can still be reported. Once per thread; the stack lives until exit.
bool platCrashPrepareThread();

// Files and output (signal-safe) -------------------------------------------

/// Creates the file anew for writing (mode 0644 before the umask); -1 when
/// it cannot be created.
int platCrashCreateFile(const char* path);
/// Writes all the bytes, retrying short and interrupted writes.
bool platCrashWrite(int fd, const void* data, std::size_t size);
/// Writes the text up to its NUL.
bool platCrashWriteText(int fd, const char* text);
void platCrashClose(int fd);
bool platCrashDeleteFile(const char* path);
/// Writes the text to standard output.
void platCrashPrint(const char* text);
/// The system's error number of the last failed call (errno).
int platCrashLastError();

// Times ---------------------------------------------------------------------

/// The processor time used by the process so far (all threads, kernel and
/// user) and the current wall-clock time, both in 100-nanosecond units
/// (wall-clock from the Unix epoch). Signal-safe.
bool platCrashProcessTimes(int64_t* processorTime, int64_t* now);
/// The wall-clock time at which the process started, in the units of
/// `platCrashProcessTimes` (the time of the first call when the system does
/// not tell). Not signal-safe: read it before a crash.
int64_t platCrashProcessCreationTime();

// Processes (signal-safe) ---------------------------------------------------

/// True for an executable regular file.
bool platCrashIsExecutable(const char* path);
/// Starts the program from an argument vector (null-terminated; element 0
/// is passed as the program's name) in the working folder (the current one
/// when null), with the process's environment, no other descriptors than
/// the three standard streams and no blocked signals. Nothing goes through
/// a shell. Answers the process id, or -1 with the system's error number in
/// `*error` (also when the working folder cannot be entered).
int64_t platCrashStartProcess(const char* path, const char* const* argv,
                              const char* workingDirectory, int* error);
/// Waits for the process without a time limit; its exit status, or 128 plus
/// the signal that ended it, or -1.
int platCrashWaitProcess(int64_t pid);

// Dump and stack (signal-safe) ----------------------------------------------

/// Deepest stack walked.
inline constexpr int kPlatCrashMaxFrames = 255;

/// Writes the dump of the fault (format in CrashDump.h): signal number and
/// code, fault address, the registers of the context, the stack frames, the
/// module map of the process and the words of the faulting thread's stack
/// from its stack pointer (at most 64 KiB). False when the file cannot be
/// created or written.
bool platCrashWriteDump(const char* path, const EXCEPTION_POINTERS* exception);

/// Walks the faulting thread's stack from the context of the exception
/// (the faulting instruction first), or from the caller of this function
/// when there is no exception; stores at most `max` instruction addresses
/// and answers their count. The walk stops at the first address 0 or when
/// the unwinder cannot go further.
int platCrashCaptureStack(const EXCEPTION_POINTERS* exception, uint64_t* frames, int max);

/// One line of text per frame into `lines[i]` (each `lineSize` bytes, cut
/// to `lineSize - 1` and ended by a NUL): the function's name, or
/// " Unknown " when none is known, then "\t\t%08X:%08X!%s" with the number
/// of the module's section that holds the address (from 1), the offset of
/// the address in that section and the module's path, and, when the source
/// line is known, " -- Line %d file %s". Names come from the helper program;
/// without it (or when it fails) every line is " Unknown " with section 0
/// and the offset of the address from the module's load address.
/// Frames after the first are return addresses: their source line is that of
/// the call.
void platCrashDescribeFrames(const uint64_t* frames, int count, char* const* lines, int lineSize);

/// The helper program that resolves names. By default `CERSymbolize` beside
/// the program file, else the one of the build tree. Not signal-safe; set it
/// before a crash. A null or empty path turns name resolution off.
void platCrashSetSymbolizerPath(const char* path);
/// The helper program in use (empty when none).
const char* platCrashSymbolizerPath();
