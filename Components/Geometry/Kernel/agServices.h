#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Services of the higher geometry libraries that the kernel calls.
///
/// The surface, fitting, topology and intersection libraries sit above the
/// kernel, so the kernel reaches them only through this one table of
/// function pointers, which the program fills at start-up (tests fill it
/// with fakes). An entry left null makes the calling routine give its own
/// failure result.
/// Threads: filled once before use; read by the one thread using the library.
struct AG_SERVICES {
    /// Releases the custom evaluator of a surface (attribute key 38).
    void (*srf_custom_eval_free)(void** value);
};

extern AG_SERVICES ag_services;
