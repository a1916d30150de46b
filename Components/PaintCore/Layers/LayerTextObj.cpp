/*
 * Holds a private copy of a text block's runs plus its placement values. Both non-default
 * constructors go through copyRuns, which fills two parallel arrays indexed by run, one of strings
 * and one of styles, and the destructor frees them. The getters hand out pointers into those
 * arrays, so the pointers are valid only while the object lives. The placement setters just store
 * values and leave the runs alone.
 */
#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <cstring>
#include <new>

#include "Components/Base/Utility/ktMemory.h"

LayerTextObj::LayerTextObj() = default;

// The base is default-constructed instead of copied, so no base state of the other object carries
// over. Only the runs and the placement are taken.
LayerTextObj::LayerTextObj(const LayerTextObj& other) : Resource() {
    copyRuns(other.runTexts, other.runStyles, other.runCount);
    rotation = other.rotation;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    positionX = other.positionX;
    positionY = other.positionY;
    pixelOffsetX = other.pixelOffsetX;
    pixelOffsetY = other.pixelOffsetY;
}

LayerTextObj::LayerTextObj(char** texts, const TextRunStyle* styles, int32_t count, float sx,
                           float sy, float radians, const float position[2]) {
    copyRuns(texts, styles, count);
    rotation = radians;
    scaleX = sx;
    scaleY = sy;
    positionX = position[0];
    positionY = position[1];
}

// Each array goes back to the allocator it came from: ktFree for the strings and their table,
// delete[] for the styles. Runs without text have a null entry and are skipped.
LayerTextObj::~LayerTextObj() {
    if (runTexts) {
        for (int32_t i = 0; i < runCount; ++i)
            if (runTexts[i])
                ktFree(runTexts[i]);
        ktFree(runTexts);
        runTexts = nullptr;
        runCount = 0;
    }
    delete[] runStyles;
    runStyles = nullptr;
}

// Overwrites the array pointers without freeing them, so it may only run on an object that holds
// no runs yet, as in the constructors.
void LayerTextObj::copyRuns(char* const* texts, const TextRunStyle* styles, int32_t count) {
    runCount = count;
    if (count < 1) {
        runCount = 0;
        return;
    }
    // The array new runs the member defaults of TextRunStyle, which is what a run keeps when
    // styles is null.
    runStyles = new (std::nothrow) TextRunStyle[size_t(count)];
    runTexts = static_cast<char**>(ktMalloc(sizeof(char*) * size_t(count)));
    if (!runStyles || !runTexts) {
        // Without memory for the arrays the object holds no runs at all.
        delete[] runStyles;
        runStyles = nullptr;
        if (runTexts)
            ktFree(runTexts);
        runTexts = nullptr;
        runCount = 0;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        TextRunStyle& style = runStyles[i];
        if (styles) {
            const TextRunStyle& from = styles[i];
            // strncpy writes no NUL when the source fills the limit. It copies at most 99
            // characters here, and the last byte is set by hand.
            std::strncpy(style.fontName, from.fontName, sizeof(style.fontName) - 1);
            style.fontName[sizeof(style.fontName) - 1] = '\0';
            style.size = from.size;
            style.color = from.color;
            style.bold = from.bold;
            style.italic = from.italic;
            style.underline = from.underline;
            style.strikeOut = from.strikeOut;
            style.charset = from.charset;
        }
        // Cleared first, so a null text or a failed allocation leaves a run that has a style but
        // no text.
        runTexts[i] = nullptr;
        const char* text = texts ? texts[i] : nullptr;
        if (!text)
            continue;
        const size_t bytes = std::strlen(text) + 1;
        if (char* copy = static_cast<char*>(ktMalloc(bytes))) {
            std::memcpy(copy, text, bytes);
            runTexts[i] = copy;
        }
    }
}

char* LayerTextObj::getText(int32_t i) const {
    if (i < 0 || i >= runCount || !runTexts)
        return nullptr;
    return runTexts[i];
}

TextRunStyle* LayerTextObj::getRunStyle(int32_t i) const {
    if (i < 0 || i >= runCount || !runStyles)
        return nullptr;
    return &runStyles[i];
}

void LayerTextObj::setPosition(const float position[2]) {
    positionX = position[0];
    positionY = position[1];
}

void LayerTextObj::setScale(float x, float y) {
    scaleX = x;
    scaleY = y;
}

void LayerTextObj::getScale(float* x, float* y) const {
    *x = scaleX;
    *y = scaleY;
}

void LayerTextObj::setRotation(float radians) {
    rotation = radians;
}

float LayerTextObj::getRotation() const {
    return rotation;
}

void LayerTextObj::setPixelOffset(int32_t x, int32_t y) {
    pixelOffsetX = x;
    pixelOffsetY = y;
}
