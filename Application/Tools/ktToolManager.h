#pragma once

#include <map>

class ktTool;

/// The registry of canvas tools by id: which tool is current, which was
/// current before it, and which is lent on top of the current one while a
/// key is held. Every switch between tools goes through it. Tool switches
/// asked for while a recording plays back are ignored (the recording
/// carries its own actions); lending still works.
///
/// No operation reports an error: unknown ids and repeated requests are
/// ignored. Tool callbacks may call back into the manager; every operation
/// reads its fields again after each call into a tool.
///
/// Ownership: owns the registered tools.
/// Threads: UI thread.
class ktToolManager {
public:
    ktToolManager();
    /// Deletes the tools still registered.
    virtual ~ktToolManager();
    ktToolManager(const ktToolManager&) = delete;
    ktToolManager& operator=(const ktToolManager&) = delete;

    /// Stores the tool (owned) under its id, deleting a tool it replaces.
    void registerTool(ktTool* tool);
    ktTool* findTool(int id) const;

    void setCurrentTool(int id);
    void switchToPreviousTool();
    /// The effective tool (the lent one, else the current one) has the id.
    bool isCurrentTool(int id) const;
    bool isTemporaryTool(int id) const;
    void beginTemporaryTool(int id);
    void endTemporaryTool();
    void setReturnTool(int id);
    void beginTemporaryToolForKey(int key);
    void endTemporaryToolForKey(int key);
    /// Deletes every tool in id order and forgets them all: the current,
    /// previous, lent and return tools read null afterwards, so no pointer
    /// outlives its tool. The manager then only answers "no tool".
    void deleteAllTools();

    ktTool* currentTool() const { return current_; }
    ktTool* previousTool() const { return previous_; }
    ktTool* temporaryTool() const { return temporary_; }
    /// The tool to make current when the lent tool ends (null: resume the
    /// current tool).
    ktTool* returnTool() const { return return_; }
    /// The registered tools in id order.
    const std::map<int, ktTool*>& tools() const { return tools_; }

private:
    std::map<int, ktTool*> tools_;
    ktTool* current_ = nullptr;
    ktTool* previous_ = nullptr;
    ktTool* temporary_ = nullptr;
    ktTool* return_ = nullptr;
};
