#pragma once

#include <vector>

#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/PaintOps/XYStream.h"

/// Paint operations that paint nothing: they pull the stamp positions of a
/// stroke and record them with the stamp's values at that moment.
class RecordingOps : public PaintOps {
public:
    struct Placed {
        float x, y, radius, opacity, aspect, rotation;
        int sourceX, sourceY;
    };

    int setStamp(Stamp* s, StampFeedbackCallback) override {
        stamp = s;
        return 1;
    }
    // Drains the stream, with next() refilling p until it reports the end, then returns whatever
    // result the test has set.
    int stampAt(XYStream* positions, int) override {
        float p[2];
        while (positions->next(p))
            record(p[0], p[1]);
        return result;
    }
    int stampPolyline(const float (*points)[2], int count, int) override {
        for (int i = 0; i < count; ++i) {
            record(points[i][0], points[i][1]);
            // Counted apart from placed, so a test can tell array stamps from streamed ones.
            ++polylineStamps;
        }
        return 0;
    }
    void beginBatch() override { ++batchDepth, ++batches; }
    void endBatch() override { --batchDepth; }
    int setStrokeActive(int active, int radiusFixed, int opacityFixed) override {
        strokeStates.push_back({active, radiusFixed, opacityFixed});
        return 0;
    }
    bool joinsStamps() override { return pointStamps; }

    Stamp* stamp = nullptr;
    std::vector<Placed> placed;
    std::vector<std::vector<int>> strokeStates;
    int batchDepth = 0;
    int batches = 0;
    int polylineStamps = 0;
    int result = 0;
    bool pointStamps = false;

private:
    // Reads through the stored pointer, so setStamp must have supplied a live stamp before any
    // position arrives.
    void record(float x, float y) {
        placed.push_back({x, y, stamp->radius(), stamp->opacity(), stamp->aspect(),
                          stamp->rotation(), stamp->sourceOffsetX(), stamp->sourceOffsetY()});
    }
};
