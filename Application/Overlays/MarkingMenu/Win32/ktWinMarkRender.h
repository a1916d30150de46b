#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkRender.h"

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

/// Draws a marking menu with GDI+ into a device context it borrows. A menu
/// point (x, y) lands on window pixel (originX + x, originY - y). Colours
/// follow the system colours, except the rubber band's. Made for one
/// drawing pass; UI thread only.
class ktWinMarkRender : public ktMarkRender {
public:
    ktWinMarkRender() = default;
    ktWinMarkRender(HDC dc, int originX, int originY)
        : dc_(dc), originX_(originX), originY_(originY) {}

    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawListFrame(float x, float y, float width, float height) override;
    void drawCentreMark(bool highlighted) override;
    void drawImage(Gdiplus::Bitmap* image, float x, float y) override;
    void drawTextItem(const ktMarkTextItem& item, float x, float y) override;
    void drawOptionBox(float x, float y, float size, int state) override;
    void translate(float dx, float dy) override;

    int originX() const { return originX_; }
    int originY() const { return originY_; }

private:
    HDC dc_ = nullptr;
    int originX_ = 0;
    int originY_ = 0;
};
