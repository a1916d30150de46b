/*
 * Draws a batch of textured triangles through a borrowed shader. The pixel size is read once per
 * batch, so the choice between drawing routines stays outside the loops; a null shader draws
 * nothing.
 */
#include "Application/Selection/Warp/DrawCoordTrianglesTask.h"

#include "Components/PaintCore/Stores/PolygonShader.h"

DrawCoordTrianglesTask::DrawCoordTrianglesTask(PolygonShader* shader) : shader_(shader) {}

DrawCoordTrianglesTask::~DrawCoordTrianglesTask() = default;

void DrawCoordTrianglesTask::run(int) {
    if (!shader_)
        return;
    const int32_t bytes = shader_->bytesPerPixel();
    if (bytes == 1) {
        for (const TexTriangle& t : triangles_)
            shader_->drawCoordTriangles8(t.v[0], t.v[1], t.v[2]);
    } else if (bytes == 4) {
        for (const TexTriangle& t : triangles_)
            shader_->drawCoordTriangles32(t.v[0], t.v[1], t.v[2]);
    }
}
