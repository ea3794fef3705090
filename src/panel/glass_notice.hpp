// A line that stands on the glass for a few seconds over whatever it shows: "Picture saved to
// PATH", and the like.
#pragma once

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/Font.hpp>
#include <chrono>
#include <optional>
#include <string>

class GlassNotice : public sf::Drawable {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds shownFor{4};

    explicit GlassNotice(const sf::Font& font) : font(font) {}

    void show(const std::string& text, Clock::time_point now = Clock::now());
    bool shown(Clock::time_point now = Clock::now()) const { return !text.empty() && now < until; }
    // When the notice shown now leaves the glass; none when none is shown.
    std::optional<Clock::time_point> endsAt(Clock::time_point now = Clock::now()) const {
        return shown(now) ? std::optional<Clock::time_point>(until) : std::nullopt;
    }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const sf::Font& font;
    std::u32string text;
    Clock::time_point until;
};
