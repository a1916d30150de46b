#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"

class ktToolManager;

/// A canvas tool as the tool manager sees it: activated when it becomes
/// current (it then connects its pen callbacks to the manager's signals),
/// deactivated when another tool takes over, suspended while a tool is
/// lent on top of it. Every connection a tool makes is also tracked in
/// `connections`, so destroying the tool drops them all.
///
/// Ownership: the tool manager owns its registered tools.
/// Threads: UI thread.
class ktTool {
public:
    explicit ktTool(ktToolManager* manager);
    /// Destroys `changed`, then `connections` (dropping the tracked
    /// connections).
    virtual ~ktTool();
    ktTool(const ktTool&) = delete;
    ktTool& operator=(const ktTool&) = delete;

    /// False refuses the activation.
    virtual bool activate();
    virtual void refresh();
    virtual bool deactivate();
    virtual void suspend();
    virtual void resume();
    /// Tools that have no position at hand pass 0, 0.
    virtual void updateCursor(float x, float y);
    virtual void notifyChanged();
    virtual int id() const = 0;
    virtual const char* name() const = 0;
    virtual ktString::IString modeImageName() const;

    void setActive() { active_ = true; }
    void setInactive() { active_ = false; }
    bool isActive() const { return active_; }
    bool isConnected() const { return connected_; }
    void setConnected(bool connected) { connected_ = connected; }
    int temporaryKey() const { return temporaryKey_; }
    bool isTemporary() const { return temporary_; }
    void setTemporary(bool temporary) { temporary_ = temporary; }
    ktToolManager* manager() const { return manager_; }

    /// Tracking list of the tool's connections.
    ktRTB::Signal connections;
    /// Emitted with the tool by `notifyChanged`.
    ktRTB::SignalOf<ktTool*> changed;

protected:
    /// The held-hotkey type that lends this tool (0: none).
    void setTemporaryKey(int key) { temporaryKey_ = key; }

private:
    ktToolManager* manager_;
    bool active_ = false;
    bool connected_ = false;
    int temporaryKey_ = 0;
    bool temporary_ = false;
};
