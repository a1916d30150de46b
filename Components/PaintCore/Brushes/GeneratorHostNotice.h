#pragma once

class ImageGntrController;

/// The host's notice that image generator kinds are being registered, given
/// the controller that registers them. The paint manager installs the
/// host's entry at start-up; until then nothing is called.
/// Threads: installed once at start-up; called on the painting thread.
using ImageGeneratorNotice = void (*)(void* controller);
void setImageGeneratorNotice(ImageGeneratorNotice notice);
void notifyHostOfImageGenerators(ImageGntrController* controller);
