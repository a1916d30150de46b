#pragma once

#include "Components/Base/Utility/ktString.h"

class ilImageRef;
class ktResourceManager;

/// Sets the resource manager's image scale mode for a scope (1
/// double-resolution images, 0 normal) and puts the mode it found back when
/// the scope ends, so nested scopes unwind in order. Code that builds
/// images for a display scale above 1 wraps its image loading in it.
/// Threads: UI thread.
class ScopedResourceScale {
public:
    explicit ScopedResourceScale(bool useDoubleResolution);
    ~ScopedResourceScale();
    ScopedResourceScale(const ScopedResourceScale&) = delete;
    ScopedResourceScale& operator=(const ScopedResourceScale&) = delete;

private:
    int previous_;
};

/// The double-resolution variant of a picture's name: "@2x" before the last
/// dot ("arrow_up.png" gives "arrow_up@2x.png"). A name without a dot, or
/// whose only dot leads it, has no such variant and comes back as it is.
ktString::IString doubleResolutionName(const ktString::IString& name);

/// Fills the holder with the named image resource for a display scale.
/// At scale 1 the name is loaded as it stands; at any other scale the
/// double-resolution picture is tried first ("@2x" before the last dot:
/// "arrow_up.png" gives "arrow_up@2x.png"; a name without a dot has no such
/// variant) and the plain one when it is missing. The holder is empty when
/// neither exists.
ilImageRef& loadResourceImage(ilImageRef& holder, const ktString::IString& name, float scale);
/// The same through the given manager.
ilImageRef& loadResourceImage(ktResourceManager& manager, ilImageRef& holder,
                              const ktString::IString& name, float scale);
