/*
 * Builds the flip marker, which only stores its direction and scope.
 */
#include "Application/Actions/TpFlipCommand.h"

TpFlipCommand::TpFlipCommand(ktUndo::Group* group, int32_t vertical, bool layerOnly)
    : ktUndo::Command(group, nullptr), vertical_(vertical), layerOnly_(layerOnly) {}

TpFlipCommand::~TpFlipCommand() = default;
