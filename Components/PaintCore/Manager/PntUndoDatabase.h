#pragma once

#include <cstdint>
#include <list>

class PntUndoOper;

/// The paint core's store of undo records, oldest first, found by undo
/// handle. It decides nothing: it appends, finds, undoes, redoes, measures
/// and releases on request. One database per process (see
/// getPntUndoDatabase); the application installs a PntUndoList.
///
/// Ownership: holds one reference on every record it keeps.
/// Threads: the UI thread only.
class PntUndoDatabase {
public:
    PntUndoDatabase();
    virtual ~PntUndoDatabase();
    PntUndoDatabase(const PntUndoDatabase&) = delete;
    PntUndoDatabase& operator=(const PntUndoDatabase&) = delete;

    /// Holds the record at the end; true.
    virtual bool append(PntUndoOper* record);
    /// Calls release on every record, oldest first, then drops them all.
    virtual bool releaseAll();
    /// The record's byteSize, 0 when no record has the handle.
    virtual int32_t byteSizeOf(int32_t handle);

    /// The oldest record with the handle, or null.
    PntUndoOper* find(int32_t handle) const;
    /// The record's undo (redo); false when no record has the handle.
    bool undo(int32_t handle, bool* changed);
    bool redo(int32_t handle, bool* changed);
    /// Whether the record with the handle has the name in its type list.
    bool isKind(int32_t handle, const char* typeName) const;
    /// "Iter:%d\n" and the record's dump for every record, oldest first.
    void dumpAll();

    const std::list<PntUndoOper*>& records() const { return records_; }
    int32_t count() const { return int32_t(records_.size()); }

    /// Set by PaintManager::markUndoDatabase; flushUndoDatabase then
    /// releases everything.
    bool releasePending = false;

protected:
    /// Drops the database's reference on the record at it; the next one.
    std::list<PntUndoOper*>::iterator erase(std::list<PntUndoOper*>::iterator at);

    std::list<PntUndoOper*> records_;
};

/// The application's database: every appended record's handle goes to the
/// application's callback, and the application's commands flush records by
/// handle as they die.
class PntUndoList : public PntUndoDatabase {
public:
    using Callback = bool (*)(int32_t handle);

    explicit PntUndoList(Callback function);

    /// False for a null record; else appends and answers the callback's
    /// answer (true without a callback). The record stays either way.
    bool append(PntUndoOper* record) override;
    /// Drops the record of the handle: the oldest one (released first when
    /// asked, so that a stroke folds into its layer's image), else the
    /// newest with the handle (not released). False when none has it.
    virtual bool FlushUndoDatabase(int32_t handle, bool release);

    void setCallback(Callback function) { callback_ = function; }
    Callback callback() const { return callback_; }

private:
    Callback callback_;
};

/// A self-contained history of at most depth records with a cursor between
/// the done and the undone ones, stepped by the queue itself.
class PntUndoQueue : public PntUndoDatabase {
public:
    explicit PntUndoQueue(int32_t depth);

    /// Forgets the undone records, appends, and releases and drops the
    /// oldest beyond the depth; true.
    bool append(PntUndoOper* record) override;
    bool releaseAll() override;
    /// Undoes the record before the cursor; at the oldest the host beeps
    /// with "You cannot undo any more actions.\n" and the answer is false.
    bool undoStep(bool* changed);
    /// Redoes the record at the cursor; at the end "You cannot redo any
    /// more actions.\n".
    bool redoStep(bool* changed);

    int32_t depth() const { return depth_; }
    /// Records before the cursor (done).
    int32_t doneCount() const { return cursor_; }

private:
    int32_t depth_;
    int32_t cursor_ = 0;
};

/// The process-wide database, null until start-up installs one.
PntUndoDatabase* getPntUndoDatabase();
/// Stores the pointer (a previous database is not deleted); answers it.
PntUndoDatabase* setPntUndoDatabase(PntUndoDatabase* database);
