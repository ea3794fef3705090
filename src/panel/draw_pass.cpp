/*
 * Draws the panel either as a whole frame or only over its glass. The whole pass clears, draws the
 * picture, lays on it the overlays chosen by display and port state, and shows the result. The
 * partial passes draw into a target that keeps its earlier frame and leave showing it to the
 * caller; the clipped one narrows the target's view and then runs the same glass drawing.
 */
#include "panel/draw_pass.hpp"

#include <SFML/Graphics/View.hpp>

#include "panel/sfml_compat.hpp"

std::vector<Overlay> overlaysFor(bool displayOn, bool portOpen) {
    if (!displayOn) {
        if (portOpen) return {Overlay::BlueButton};
        return {Overlay::BlueButton, Overlay::GreenButton};
    }
    if (portOpen) return {Overlay::GlassView};
    return {Overlay::StatusText, Overlay::GreenButton};
}

namespace {

const sf::Drawable& drawableFor(const PanelDrawables& scene, Overlay overlay) {
    switch (overlay) {
        case Overlay::GlassView: return scene.glassView;
        case Overlay::StatusText: return scene.statusText;
        case Overlay::BlueButton: return scene.blueButtonSprite;
        // Leaves the switch for the return below, so every path returns a drawable.
        case Overlay::GreenButton: break;
    }
    return scene.greenButtonSprite;
}

}  // namespace

void drawPanel(sf::RenderWindow& window, const PanelDrawables& scene, bool displayOn, bool portOpen,
               const sf::Drawable* extra, const std::function<void(const sf::RenderWindow&)>& beforeShow,
               const std::function<void(sf::RenderWindow&)>& show) {
    window.clear(sf::Color::Black);
    // The panel's picture is opaque and covers the window: copied, not blended, it is the
    // same picture for much less work in a software renderer.
    window.draw(scene.panelSprite, sf::RenderStates(sf::BlendNone));
    for (const Overlay overlay : overlaysFor(displayOn, portOpen)) window.draw(drawableFor(scene, overlay));
    // The footnote belongs to the glass view, so it needs the same two conditions as that overlay.
    if (scene.footnote != nullptr && displayOn && portOpen) window.draw(*scene.footnote);
    if (extra != nullptr) window.draw(*extra);
    // Must run before the frame is shown: after display() the window's back buffer need not hold
    // this frame any more.
    if (beforeShow) beforeShow(window);
    if (show) show(window);
    else window.display();
}

void drawGlassArea(sf::RenderTarget& target, const PanelDrawables& scene, const sf::Drawable* extra) {
    // Copying the background wipes out the last frame's view; the drawables after it are blended
    // on top.
    if (scene.glassBackground != nullptr) target.draw(*scene.glassBackground, sf::RenderStates(sf::BlendNone));
    target.draw(scene.glassView);
    if (scene.footnote != nullptr) target.draw(*scene.footnote);
    if (extra != nullptr) target.draw(*extra);
}

void drawGlassPart(sf::RenderTarget& target, const PanelDrawables& scene, const sf::Drawable* extra, int left, int top,
                   int width, int height) {
    // A copy, since getView() returns a reference to the view that setView(part) replaces; it is
    // put back at the end so that later draws are not clipped.
    const sf::View whole = target.getView();
    const sf::Vector2f at(static_cast<float>(left), static_cast<float>(top));
    const sf::Vector2f size(static_cast<float>(width), static_cast<float>(height));
    const sf::Vector2f targetSize(static_cast<float>(target.getSize().x), static_cast<float>(target.getSize().y));
    // A view of the rectangle on the rectangle's viewport: the same pixels, clipped to it, so
    // the software renderer fills only these.
    sf::View part(sfml_compat::makeRect(at, size));
    // A viewport is given in fractions of the target: left 160 and width 560 in a target 829 wide
    // become about 0.193 and 0.676.
    part.setViewport(sfml_compat::makeRect({at.x / targetSize.x, at.y / targetSize.y},
                                           {size.x / targetSize.x, size.y / targetSize.y}));
    target.setView(part);
    drawGlassArea(target, scene, extra);
    target.setView(whole);
}
