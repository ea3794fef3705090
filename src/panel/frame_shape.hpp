// Which part of the window a frame draws and shows. Where the back buffer can be shown in part
// (RegionShow), it is never swapped and keeps the whole picture: a frame that changes only the
// glass draws the glass area over the last frame, and one that changes only the inner part of
// the view shown (the trend's chart inside its labels) draws that part alone. Anything else,
// and every frame where the back buffer cannot be shown in part, is drawn whole.
#pragma once

#include <cstdint>
#include <optional>

enum class FrameShape { whole, glassArea, innerPart };

// What the frame about to be drawn shows.
struct FrameFacts {
    bool glassViewShown = false;    // an open port's glass, the display on
    bool pictureMayBeLost = false;  // the window system may have dropped the window's picture
    bool setupShown = false;        // the setup view, which lies beyond the glass area
    bool alarmLit = false;          // the ALARM grille, beyond the glass area too
    // The stamp of all the glass shows beyond the view's inner part; none: no inner part.
    std::optional<std::uint64_t> innerOutside;
};

class FrameShaper {
public:
    // showsInPart: the back buffer can be shown in part. The window opens at this size.
    FrameShaper(bool showsInPart, unsigned width, unsigned height)
        : showsInPart(showsInPart), openedWidth(width), openedHeight(height) {}

    // A resize event, with the window's size after it. The next frame is drawn whole; a size
    // other than the one the window opened at gives it new buffers, which a copy may find at
    // their old size: from then on every frame is drawn whole and swapped. SFML 2 reports a
    // resize to the window's own size as it maps it: the buffers keep their size then.
    void resized(unsigned width, unsigned height);
    bool inPart() const { return showsInPart; }

    FrameShape next(const FrameFacts& facts) const;
    // The frame was drawn so.
    void drew(const FrameFacts& facts, FrameShape shape);

private:
    bool showsInPart;
    unsigned openedWidth;
    unsigned openedHeight;
    bool backBufferWhole = false;  // it holds the last frame, drawn whole or over one that was
    bool glassShownLast = false;
    bool setupShownLast = false;
    bool alarmShownLast = false;
    std::optional<std::uint64_t> innerOutsideLast;
};
