#include "panel/frame_shape.hpp"

void FrameShaper::resized(unsigned width, unsigned height) {
    backBufferWhole = false;
    if (width != openedWidth || height != openedHeight) showsInPart = false;
}

FrameShape FrameShaper::next(const FrameFacts& facts) const {
    if (!showsInPart || !backBufferWhole || !glassShownLast || !facts.glassViewShown || facts.pictureMayBeLost)
        return FrameShape::whole;
    // The setup view and the grille lie beyond the glass area: showing, closing, lighting or
    // darkening them is drawn whole.
    if (facts.setupShown || setupShownLast || facts.alarmLit != alarmShownLast) return FrameShape::whole;
    if (facts.innerOutside && facts.innerOutside == innerOutsideLast) return FrameShape::innerPart;
    return FrameShape::glassArea;
}

void FrameShaper::drew(const FrameFacts& facts, FrameShape shape) {
    if (shape == FrameShape::whole) backBufferWhole = showsInPart;
    glassShownLast = facts.glassViewShown;
    setupShownLast = facts.setupShown;
    alarmShownLast = facts.alarmLit;
    // What lies beyond the inner part was drawn by this frame or stands from one before.
    innerOutsideLast = facts.glassViewShown ? facts.innerOutside : std::nullopt;
}
