/*
 * Decides whether a frame must be drawn by comparing a description of it with the one on screen.
 * panelPictureFor leaves out what the glass does not show, so changes to hidden state cause no
 * redraw.
 */
#include "panel/redraw_policy.hpp"

// A field added to PanelPicture must be compared here as well, or a change in it alone draws
// nothing.
bool operator==(const PanelPicture& a, const PanelPicture& b) {
    return a.displayOn == b.displayOn && a.portOpen == b.portOpen && a.statusText == b.statusText &&
           a.readoutText == b.readoutText && a.view == b.view && a.viewStamp == b.viewStamp &&
           a.noticeShown == b.noticeShown;
}

bool operator!=(const PanelPicture& a, const PanelPicture& b) { return !(a == b); }

PanelPicture panelPictureFor(bool displayOn, bool portOpen, const sf::String& statusText,
                             const sf::String& readoutText, std::size_t view, std::uint64_t viewStamp,
                             bool noticeShown) {
    PanelPicture picture{displayOn, portOpen, {}, {}};
    // With the port closed, view and viewStamp stay 0, so a stamp going from 7 to 8 leaves the
    // pictures equal.
    if (displayOn && portOpen) {
        picture.readoutText = readoutText;
        picture.view = view;
        picture.viewStamp = viewStamp;
    }
    picture.noticeShown = displayOn && noticeShown;
    if (displayOn && !portOpen) picture.statusText = statusText;
    return picture;
}

bool eventMayLosePicture(sfml_compat::WindowEvent event) {
    using sfml_compat::WindowEvent;
    return event == WindowEvent::FocusGained || event == WindowEvent::Resized ||
           event == WindowEvent::MouseEntered;
}

bool frameNeedsDrawing(const std::optional<PanelPicture>& onScreen, const PanelPicture& current,
                       bool pictureMayBeLost) {
    // The empty case comes first, as it guards the dereference after it.
    return !onScreen || *onScreen != current || pictureMayBeLost;
}
