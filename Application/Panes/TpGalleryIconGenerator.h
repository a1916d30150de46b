#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

/// Frames the gallery's thumbnails: each thumbnail is surrounded by a frame
/// of eight pieces (four corners, four sides) in one of three looks:
/// normal, under the pointer (highlight) and selected. Side pieces are
/// stretched along the thumbnail; the border is 12 pixels times the scale
/// of the gallery pane, the nominal side 128 times it (each + 0.5,
/// truncated). The pieces are read from the pack once and again only when
/// the scale changes.
/// One for the whole program; UI thread only.
class TpGalleryIconGenerator {
public:
    virtual ~TpGalleryIconGenerator();

    static TpGalleryIconGenerator& instance();

    /// When the scale differs: stores it and reads the pieces again.
    void setScale(float scale);
    float scale() const { return scale_; }
    int borderWidth() const;
    int sideLength() const;

    /// A new image: the thumbnail inside the frame of that look, (w + 2b) x
    /// (h + 2b), transparent where no piece covers it.
    ilImageRef frameNormal(ilImage* thumbnail);
    ilImageRef frameHighlight(ilImage* thumbnail);
    ilImageRef frameSelected(ilImage* thumbnail);

    /// How many times the pieces were read (each reading reads all 24).
    int loadCount() const { return loads_; }

    TpGalleryIconGenerator();

private:
    enum Piece { Top, Bottom, Left, Right, BottomLeft, BottomRight, TopLeft, TopRight };
    void releasePieces();
    void loadPieces();
    ilImageRef frame(ilImage* thumbnail, const ilImageRef pieces[8]);

    float scale_ = 1.0f;
    ilImageRef highlight_[8];
    ilImageRef selected_[8];
    ilImageRef normal_[8];
    int loads_ = 0;
};
