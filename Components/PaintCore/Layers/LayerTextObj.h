#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/Resource.h"

/// The character style of one run of a text layer's text. The layered file
/// reader and writer and the text editor read and write the fields.
struct TextRunStyle {
    char fontName[100] = "Arial"; ///< at most 99 characters and a NUL
    float size = 36.0f;
    ktColor color{1, 0, 0, 1};
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    int32_t charset = 0; ///< character set of the font
};

/// The text a text layer was made from, kept so that it can be edited again
/// and saved: a list of runs (a string and its style each) and the placement
/// of the text block (position, scale, rotation in radians, pixel offset).
/// The runs never change after construction; a changed text is a new
/// object. It renders and serialises nothing itself.
/// Ownership: reference counted; the layer holds one reference. The run
/// texts come from ktMalloc, the styles from the array allocator.
/// Threads: the UI thread (and the file writer while the UI thread waits).
class LayerTextObj : public Resource {
public:
    /// No runs; position 0, 0; scale 1, 1; rotation 0; pixel offset 0, 0.
    LayerTextObj();
    /// A deep copy: own strings and styles, the same placement and pixel
    /// offset.
    LayerTextObj(const LayerTextObj& other);
    /// Copies of count runs (none when count < 1); the pixel offset starts
    /// at 0, 0. A null text gives a run without text; null styles give
    /// default styles.
    LayerTextObj(char** texts, const TextRunStyle* styles, int32_t count, float scaleX,
                 float scaleY, float rotation, const float position[2]);
    ~LayerTextObj() override;

    LayerTextObj& operator=(const LayerTextObj&) = delete;

    /// The text of run i (owned by the object); null for an index outside
    /// 0..runCount - 1 or a run without text.
    char* getText(int32_t i) const;
    /// The style of run i (owned by the object); null for an index outside
    /// 0..runCount - 1.
    TextRunStyle* getRunStyle(int32_t i) const;

    void setPosition(const float position[2]);
    void setScale(float x, float y);
    void getScale(float* x, float* y) const;
    void setRotation(float radians);
    float getRotation() const;
    void setPixelOffset(int32_t x, int32_t y);

    int32_t runCount = 0;
    char** runTexts = nullptr;
    TextRunStyle* runStyles = nullptr;
    float positionX = 0, positionY = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    int32_t pixelOffsetX = 0, pixelOffsetY = 0;

private:
    void copyRuns(char* const* texts, const TextRunStyle* styles, int32_t count);
};
