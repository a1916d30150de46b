#pragma once

class TpView;
class ktColor;

/// The listener interfaces through which the on-canvas views tell their
/// owners what the pen did. Threads: UI thread.

/// A view was tapped.
class OnClickListener {
public:
    virtual void onClick(TpView* view) = 0;

protected:
    ~OnClickListener() = default;
};

/// The colour palette's pick, and its closing.
class IColorPaletteListener {
public:
    virtual void onPaletteColorPicked(const ktColor& color) = 0;
    virtual void onPaletteClosed() = 0;

protected:
    ~IColorPaletteListener() = default;
};

/// A colour dragged on the pad's swatch: shown while the pen moves,
/// committed at its release.
class IColorChangedListener {
public:
    virtual void onColorPreview(const ktColor& color) = 0;
    virtual void onColorCommitted(const ktColor& color) = 0;

protected:
    ~IColorChangedListener() = default;
};

/// A colour chosen on the colour pad.
class IColorPadListener {
public:
    virtual void onPadColorChanged(const ktColor& color) = 0;

protected:
    ~IColorPadListener() = default;
};
