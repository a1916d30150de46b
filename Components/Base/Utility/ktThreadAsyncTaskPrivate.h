#pragma once

namespace ktThread {

/// Tears the asynchronous worker down: the tasks already queued run to the
/// end, the worker is waited for, and the next submission builds a new one.
/// The program never calls it; tests do, to start from a process without a
/// worker. `finished` of tasks that ran is still emitted by the idle tasks.
void shutdownAsyncPool();

/// True while the asynchronous worker exists.
bool asyncPoolExists();

} // namespace ktThread
