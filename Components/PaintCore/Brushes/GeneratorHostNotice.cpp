/*
 * Keeps one process-wide notice pointer; installing another replaces it, and installing null
 * silences the notice.
 */
#include "Components/PaintCore/Brushes/GeneratorHostNotice.h"

namespace {
ImageGeneratorNotice installedNotice = nullptr;
} // namespace

void setImageGeneratorNotice(ImageGeneratorNotice notice) {
    installedNotice = notice;
}

void notifyHostOfImageGenerators(ImageGntrController* controller) {
    if (installedNotice)
        installedNotice(controller);
}
