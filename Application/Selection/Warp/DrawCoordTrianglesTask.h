#pragma once

#include "Components/Base/Utility/ktUtilThreadedTask.h"
#include "Components/PaintCore/Stores/TexTriangle.h"

class PolygonShader;

/// One batch of the warp's textured triangles, drawn in order with a shader
/// that already has its images, target and filter. The shader's pixel size
/// picks the one-byte or the four-byte drawing; any other size draws
/// nothing.
/// Ownership: the threaded-task queue it is handed to; the shader is the
/// caller's and outlives the batch. Threads: run on whichever thread the
/// queue chooses; it touches only its own triangles and, through the
/// shader, the target tiles under them.
class DrawCoordTrianglesTask : public ktUtil::ThreadedTask {
public:
    explicit DrawCoordTrianglesTask(PolygonShader* shader);
    ~DrawCoordTrianglesTask() override;

    void run(int threadIndex) override;

    TexTriangleList& triangles() { return triangles_; }
    const TexTriangleList& triangles() const { return triangles_; }

private:
    PolygonShader* shader_;
    TexTriangleList triangles_;
};
