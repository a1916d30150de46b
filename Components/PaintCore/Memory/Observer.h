#pragma once

class Observable;

/// Receives the notifications of the objects it watches (stamps, paint
/// sources and renderers announce their changes through Observable). Both
/// notifications do nothing unless overridden. The page cache derives from
/// it without ever being registered.
/// Threads: notifications arrive on the thread that changes the observable.
class Observer {
public:
    virtual ~Observer();
    /// Something this observer watches has changed.
    virtual void observableChanged(Observable* observable);
    /// Something this observer watches is being destroyed.
    virtual void observableDestroyed(Observable* observable);
};
