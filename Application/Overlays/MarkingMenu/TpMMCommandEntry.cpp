/*
 * Manages the reference an entry holds on its command. Copying, assigning and destroying all go
 * through setCommand, so that each retain is matched by one release.
 */
#include "Application/Overlays/MarkingMenu/TpMMCommandEntry.h"

#include "Application/Overlays/MarkingMenu/TpMMCommand.h"

TpMMCommandEntry::TpMMCommandEntry(const TpMMCommandEntry& other)
    : commandId(other.commandId), disabledImage(other.disabledImage), label(other.label),
      normalImage(other.normalImage), rolledOverImage(other.rolledOverImage) {
    setCommand(other.command);
}

TpMMCommandEntry& TpMMCommandEntry::operator=(const TpMMCommandEntry& other) {
    if (this == &other)
        return *this;
    commandId = other.commandId;
    setCommand(other.command);
    disabledImage = other.disabledImage;
    label = other.label;
    normalImage = other.normalImage;
    rolledOverImage = other.rolledOverImage;
    return *this;
}

TpMMCommandEntry::~TpMMCommandEntry() {
    setCommand(nullptr);
}

void TpMMCommandEntry::setCommand(TpMMCommand* value) {
    // Retain comes before release: if `value` is the command already held, releasing first could
    // drop its last reference and destroy it.
    if (value)
        value->retain();
    if (command)
        command->release();
    command = value;
}
