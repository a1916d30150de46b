#pragma once

namespace ktThread {

/// Ends the asynchronous worker: the tasks already queued run to the end,
/// the worker is waited for, and the next submission starts a new one.
/// The program never calls it; tests do, to start from a process without a
/// worker. `finished` of tasks that ran is still emitted by the idle tasks.
void shutdownAsyncPool();

/// True while the asynchronous worker is started on a pool.
bool asyncPoolExists();

} // namespace ktThread
