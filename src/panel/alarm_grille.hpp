// The ALARM grille of the panel picture lit from behind: a red glow through its holes while
// any channel is outside its limit band, to be seen from across the room.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/VertexArray.hpp>

#include "measure/reading_measures.hpp"

// Whether any channel is outside its band now.
bool anyChannelOutside(const OutsideSince& since);

class AlarmGrille : public sf::Drawable {
public:
    AlarmGrille();

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    sf::VertexArray glow;   // a soft red over the grille's face
    sf::VertexArray holes;  // the light through each hole
};

// The glass's views with the grille over the picture while `lit` says so.
class GlassWithAlarm : public sf::Drawable {
public:
    GlassWithAlarm(const sf::Drawable& glass, const bool& lit) : glass(glass), lit(lit) {}

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override {
        target.draw(glass, states);
        if (lit) target.draw(grille, states);
    }

    const sf::Drawable& glass;
    const bool& lit;
    AlarmGrille grille;
};
