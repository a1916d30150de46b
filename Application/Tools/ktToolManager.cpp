/*
 * Owns the registered tools by id and tracks which one is current, which came before it and which
 * is lent on top. A normal switch deactivates the old tool and activates the new one; lending only
 * suspends the current tool, which stays in current_ and is resumed afterwards unless a different
 * return tool was set. Normal switches are ignored while actions play back.
 */
#include "Application/Tools/ktToolManager.h"

#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/ktTool.h"

namespace {

bool isPlayingBack() {
    const ktActionManager* actions = ktActionManager::existing();
    return actions && actions->isPlaying();
}

} // namespace

ktToolManager::ktToolManager() = default;

ktToolManager::~ktToolManager() {
    deleteAllTools();
}

void ktToolManager::registerTool(ktTool* tool) {
    if (!tool)
        return;
    // A different tool under the same id is deleted and replaced; registering the same pointer
    // again must not delete it.
    ktTool*& slot = tools_[tool->id()];
    if (slot && slot != tool)
        delete slot;
    slot = tool;
}

ktTool* ktToolManager::findTool(int id) const {
    auto it = tools_.find(id);
    return it == tools_.end() ? nullptr : it->second;
}

void ktToolManager::setCurrentTool(int id) {
    if (isPlayingBack())
        return;
    ktTool* tool = findTool(id);
    if (!tool || tool == current_)
        return;
    if (current_)
        current_->deactivate();
    // Both pointers move before activation, so the new tool already counts as current while it
    // activates; a refusal does not undo the switch.
    previous_ = current_;
    current_ = tool;
    (void)tool->activate();
}

void ktToolManager::switchToPreviousTool() {
    if (isPlayingBack() || !previous_)
        return;
    if (current_)
        current_->deactivate();
    // The deactivation may have switched tools itself.
    ktTool* next = previous_;
    if (!next || next == current_)
        return;
    // The two tools trade places, so a second call returns to the first.
    previous_ = current_;
    current_ = next;
    (void)next->activate();
}

bool ktToolManager::isCurrentTool(int id) const {
    // A lent tool hides the one beneath: with tool 3 lent over tool 0, only id 3 answers true.
    const ktTool* effective = temporary_ ? temporary_ : current_;
    return effective && effective->id() == id;
}

bool ktToolManager::isTemporaryTool(int id) const {
    return temporary_ && temporary_->id() == id;
}

void ktToolManager::beginTemporaryTool(int id) {
    ktTool* tool = findTool(id);
    if (!tool || temporary_ || isCurrentTool(id))
        return;
    if (current_)
        current_->suspend();
    // Marked before activate so the tool can tell it is being lent; a refusal clears the mark and
    // resumes the suspended tool.
    tool->setTemporary(true);
    if (tool->activate()) {
        temporary_ = tool;
        return;
    }
    tool->setTemporary(false);
    if (current_)
        current_->resume();
}

void ktToolManager::endTemporaryTool() {
    ktTool* tool = temporary_;
    if (!tool)
        return;
    tool->deactivate();
    tool->setTemporary(false);
    // Cleared before the switch or resume below, so isCurrentTool no longer answers for the lent
    // tool.
    temporary_ = nullptr;
    if (ktTool* back = return_) {
        return_ = nullptr;
        if (!current_ || back->id() != current_->id()) {
            setCurrentTool(back->id());
            return;
        }
    }
    if (current_)
        current_->resume();
}

void ktToolManager::setReturnTool(int id) {
    // An unknown id stores null, which makes the end of lending resume the current tool.
    if (temporary_)
        return_ = findTool(id);
}

void ktToolManager::beginTemporaryToolForKey(int key) {
    if (key == 0 || temporary_)
        return;
    // The map runs in ascending id order, so the lowest id wins when tools share a key. Key 0 is
    // rejected above because it marks tools without one.
    for (const auto& [id, tool] : tools_) {
        if (tool->temporaryKey() == key) {
            beginTemporaryTool(id);
            return;
        }
    }
}

void ktToolManager::endTemporaryToolForKey(int key) {
    if (key == 0 || !temporary_)
        return;
    for (const auto& entry : tools_) {
        if (entry.second->temporaryKey() == key) {
            endTemporaryTool();
            return;
        }
    }
}

void ktToolManager::deleteAllTools() {
    // No pointer may outlive its tool: the manager answers "no tool" from
    // now on, and a lent tool ending later finds no return tool to switch to.
    current_ = previous_ = temporary_ = return_ = nullptr;
    // Emptying the map first means a lookup made from a tool's destructor finds nothing, and the
    // loop's iterators stay valid.
    std::map<int, ktTool*> tools;
    tools.swap(tools_);
    for (auto& entry : tools)
        delete entry.second;
}
