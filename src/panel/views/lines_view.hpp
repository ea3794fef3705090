// The lines: the last lines the instrument sent, newest at the bottom, each with its time of
// arrival; unreadable lines marked. What a terminal program would show, on the glass.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <cstddef>

#include "panel/views/glass_view.hpp"
#include "readings/recent_lines.hpp"

// As many as the glass holds in DejaVuSansMono at size 12.
inline constexpr std::size_t glassLineCount = 19;

class LinesView : public GlassView {
public:
    LinesView(const RecentLines& lines, const sf::Font& font) : lines(lines), font(font) {}
    std::uint64_t pictureStamp() const override { return lines.version(); }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const RecentLines& lines;
    const sf::Font& font;
};
