#pragma once

#include <cstdint>

namespace ktUndo {

/// The state word of undo commands and groups.
///
/// | bit | value | meaning                          | set by      | cleared by  |
/// |-----|-------|----------------------------------|-------------|-------------|
/// | 0   | 1     | has been done at least once      | markDone    | never       |
/// | 1   | 2     | has been undone at least once    | markUndone  | never       |
/// | 2   | 4     | currently done                   | markDone    | markUndone  |
/// | 3   | 8     | currently undone                 | markUndone  | markDone    |
/// | 4   | 16    | valid                            | construction| markInvalid |
///
/// A new state is 16: valid, neither done nor undone. Invalid is for good.
/// Threads: UI thread only.
class State {
public:
    enum : uint32_t {
        HasBeenDone = 1,
        HasBeenUndone = 2,
        Done = 4,
        Undone = 8,
        Valid = 16,
    };

    uint32_t state() const { return state_; }
    bool hasBeenDone() const { return (state_ & HasBeenDone) != 0; }
    bool hasBeenUndone() const { return (state_ & HasBeenUndone) != 0; }
    bool isDone() const { return (state_ & Done) != 0; }
    bool isUndone() const { return (state_ & Undone) != 0; }
    bool isValid() const { return (state_ & Valid) != 0; }

    void markDone() { state_ = (state_ | HasBeenDone | Done) & ~uint32_t(Undone); }
    void markUndone() { state_ = (state_ | HasBeenUndone | Undone) & ~uint32_t(Done); }
    void markInvalid() { state_ &= ~uint32_t(Valid); }

protected:
    State() = default;
    ~State() = default;
    State(const State&) = default;
    State& operator=(const State&) = default;

private:
    uint32_t state_ = Valid;
};

} // namespace ktUndo
