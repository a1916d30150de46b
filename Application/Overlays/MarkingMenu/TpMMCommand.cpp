/*
 * Implements the command record that the catalogue hands out, with copying, reference counting and
 * optional extra values. A new record starts with a count of zero, so a holder calls `retain`
 * before it may call `release`.
 */
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"

TpMMCommand::TpMMCommand(int32_t id, const ktString::IString& tip, const ktString::IString& normal,
                         const ktString::IString& rolledOver, const ktString::IString& disabled)
    : commandId(id), tooltip(tip), normalImage(normal), rolledOverImage(rolledOver),
      disabledImage(disabled) {}

TpMMCommand::TpMMCommand(const TpMMCommand& other)
    : commandId(other.commandId), tooltip(other.tooltip), normalImage(other.normalImage),
      rolledOverImage(other.rolledOverImage), disabledImage(other.disabledImage),
      extraSet(other.extraSet), extraA(other.extraA), extraB(other.extraB),
      refCount(other.refCount) {}

TpMMCommand& TpMMCommand::operator=(const TpMMCommand& other) {
    // Self-assignment has nothing to copy. For other sources the target keeps its own label and
    // `hasLabel`.
    if (this == &other)
        return *this;
    commandId = other.commandId;
    extraSet = other.extraSet;
    extraA = other.extraA;
    extraB = other.extraB;
    refCount = other.refCount;
    tooltip = other.tooltip;
    normalImage = other.normalImage;
    rolledOverImage = other.rolledOverImage;
    disabledImage = other.disabledImage;
    return *this;
}

void TpMMCommand::release() {
    // Two holders make the count 2; the first release leaves 1, the second reaches 0 and deletes.
    // The record must therefore come from `new`, and the caller must not use it afterwards.
    if (--refCount == 0)
        delete this;
}

void TpMMCommand::setExtra(int32_t a, int32_t b) {
    extraSet = true;
    extraA = a;
    extraB = b;
}

void TpMMCommand::clearExtra() {
    extraSet = false;
    extraA = 0;
    extraB = 0;
}

void TpMMCommand::setLabel(const ktString::IString& text) {
    label = text;
    hasLabel = text.length() != 0;
}
