/*
 * Shows the settings as a list of items and turns keys, typed characters and clicks into calls on
 * PanelChoices. The view works on a copy of the items: a change goes to choose() or enterText(),
 * said() turns the answer into a message, and reload() fetches the items again, so the glass shows
 * what was really taken. A text being edited lives apart in its own buffer until Enter hands it
 * over. Handlers that may alter the picture raise the change counter, which is the picture stamp.
 */
#include "panel/views/setup_view.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <algorithm>

#include "panel/glass_text.hpp"

namespace {

// The glass, in window pixels, and the lines on it (DejaVuSansMono 13: 8 pixels a character).
constexpr float glassLeft = 176.f;
constexpr float glassTop = 80.f;
constexpr float glassWidth = 513.f;
constexpr float glassHeight = 315.f;
constexpr float textLeft = 186.f;
constexpr float firstItemTop = 108.f;
constexpr float lineHeight = 21.f;
constexpr float valueLeft = 330.f;
constexpr unsigned textSize = 13;
// 42 characters of 8 pixels from x = 330 end at 666, inside the glass's right edge at 689.
constexpr std::size_t valueColumns = 42;
// 62 characters from x = 186 end at 682, also inside the glass.
constexpr std::size_t messageColumns = 62;

// The SETUP key as tools/assets/draw_panel.py draws it.
const sf::Vector2f setupKeyPosition{196.f, 476.f};
const sf::Vector2f setupKeySize{56.f, 24.f};

const sf::Color glassColour(8, 22, 16);
const sf::Color labelColour(150, 200, 170);
const sf::Color valueColour(235, 240, 235);
const sf::Color chosenBand(40, 80, 60);
const sf::Color refusalColour(255, 120, 100);
const sf::Color takenColour(140, 230, 150);

// The lead byte tells the length and each further byte carries six bits: U+00E9 becomes 0xC3 (0xC0
// | 3) and 0xA9 (0x80 | 0x29).
std::string encodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Continuation bytes have 10 as their top bits. They go first and then the lead byte, so one
// Backspace removes a whole character and leaves valid UTF-8.
void dropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

// The end of a text that fits `columns`, marked as cut at its start.
std::u32string tail(const std::u32string& text, std::size_t columns) {
    // A text of 50 characters in 42 columns keeps its last 41 behind the ellipsis, so the end,
    // where typing happens, stays in sight.
    if (text.size() <= columns) return text;
    return U"\u2026" + text.substr(text.size() - (columns - 1));
}

void drawLine(sf::RenderTarget& target, sf::RenderStates states, const sf::Font& font, const std::u32string& text,
              sf::Vector2f at, sf::Color colour) {
    sf::Text line = sfml_compat::makeText(font);
    line.setString(sf::String::fromUtf32(text.begin(), text.end()));
    line.setCharacterSize(textSize);
    line.setFillColor(colour);
    line.setPosition(at);
    target.draw(line, states);
}

// The angle brackets tell a choice, which Left and Right change, from a text. chosen must be a
// valid index into choices.
std::u32string valueText(const SetupItem& item) {
    if (!item.choices.empty()) return U"< " + decodeUtf8(item.choices[item.chosen]) + U" >";
    return decodeUtf8(item.text.empty() ? "off" : item.text);
}

}  // namespace

bool onSetupKey(sf::Vector2f point) {
    return sfml_compat::makeRect(setupKeyPosition, setupKeySize).contains(point);
}

// An unfinished edit is dropped both on opening and on closing, while the selected item is
// remembered for the next time.
void SetupView::toggle() {
    open = !open;
    isEditing = false;
    message.clear();
    if (open) reload();
    ++changes;
}

// The new list may be shorter, so the selection is pulled back to the last item, or to 0 when
// there is none.
void SetupView::reload() {
    items = choices.setupItems();
    if (selected >= items.size()) selected = items.empty() ? 0 : items.size() - 1;
}

// Compares the number of items and, for each, the status, text and chosen index; a label or hint
// that changes alone is not noticed. Without a difference the counter stays put and no redraw
// follows.
void SetupView::refresh() {
    if (!open) return;
    const std::vector<SetupItem> now = choices.setupItems();
    bool same = now.size() == items.size();
    for (std::size_t i = 0; same && i < now.size(); ++i)
        same = now[i].status == items[i].status && now[i].text == items[i].text && now[i].chosen == items[i].chosen;
    if (same) return;
    items = now;
    ++changes;
}

// An empty reason means the value was taken, and done is shown instead.
void SetupView::said(const std::string& reason, const std::string& done) {
    refused = !reason.empty();
    message = refused ? reason : done;
    reload();
}

void SetupView::step(int direction) {
    if (selected >= items.size()) return;
    const SetupItem& item = items[selected];
    if (item.choices.empty()) return;
    // With three choices, Left from the first gives (0 + 2) % 3 = 2, the last. Adding count - 1
    // avoids going below zero in an unsigned type.
    const std::size_t count = item.choices.size();
    // Around the ends: Right after the last is the first, Left before the first the last.
    const std::size_t next = (item.chosen + (direction < 0 ? count - 1 : 1)) % count;
    // The message is composed before said() runs, since its reload() replaces the list that item
    // refers into.
    said(choices.choose(selected, next), item.label + ": " + item.choices[next]);
}

// On a choice this acts like Right. On a text the first call opens the edit with the present text
// and shows the hint, and the second hands the text over.
void SetupView::startOrTakeEdit() {
    if (selected >= items.size()) return;
    const SetupItem& item = items[selected];
    if (!item.choices.empty()) {
        step(1);
        return;
    }
    if (!isEditing) {
        isEditing = true;
        edited = item.text;
        message = item.hint;
        refused = false;
        return;
    }
    // Copied, so that the message does not depend on item outliving the call to enterText().
    const std::string label = item.label;
    const std::string reason = choices.enterText(selected, edited);
    said(reason, label + (edited.empty() ? ": off" : ": " + edited));
    if (reason.empty()) isEditing = false;  // a refused text stays to be mended
}

void SetupView::press(const sfml_compat::KeyStroke& key) {
    using Key = sfml_compat::KeyboardKey;
    if (!open || key.control || key.alt) return;
    ++changes;
    if (isEditing) {
        if (key.key == Key::Enter) startOrTakeEdit();
        else if (key.key == Key::Escape) {
            isEditing = false;
            message.clear();
        } else if (key.key == Key::Backspace) dropLastCharacter(edited);
        // Leaving here for every key also keeps S and the arrows from closing the view or moving
        // the selection during an edit.
        return;  // letters come as typed characters
    }
    switch (key.key) {
        case Key::Up:
            if (selected > 0) --selected;
            message.clear();
            break;
        case Key::Down:
            if (selected + 1 < items.size()) ++selected;
            message.clear();
            break;
        case Key::Left: step(-1); break;
        case Key::Right: step(1); break;
        case Key::Enter: startOrTakeEdit(); break;
        case Key::Escape:
        case Key::S: toggle(); break;
        default: break;
    }
}

void SetupView::type(char32_t character) {
    // Enter, Backspace and Escape may also arrive as characters; they lie below 0x20 and are
    // dropped here, as press() handles them.
    if (!open || !isEditing || character < 0x20 || character == 0x7f || character > 0x10FFFF) return;
    // The limit counts bytes and is checked before appending, so a four-byte character after 999
    // bytes still goes in and makes 1003.
    if (edited.size() >= 1000) return;
    edited += encodeUtf8(character);
    ++changes;
}

void SetupView::clickAt(sf::Vector2f point) {
    // Points above the first item must leave here: a negative quotient cannot be converted to an
    // unsigned line number.
    if (!open || point.x < glassLeft || point.x >= glassLeft + glassWidth || point.y < firstItemTop) return;
    // y = 150 gives 42 / 21 = 2, the third item.
    const auto line = static_cast<std::size_t>((point.y - firstItemTop) / lineHeight);
    if (line >= items.size()) return;
    ++changes;
    // A click on the selected item does what Enter does; during an edit clicks neither select nor
    // take anything.
    if (line == selected && !isEditing) startOrTakeEdit();
    else if (!isEditing) {
        selected = line;
        message.clear();
    }
}

void SetupView::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    if (!open) return;
    sf::RectangleShape glass({glassWidth, glassHeight});
    glass.setPosition({glassLeft, glassTop});
    glass.setFillColor(glassColour);
    target.draw(glass, states);
    drawLine(target, states, font,
             isEditing ? U"SETUP  type, Enter takes it, Esc leaves it" : U"SETUP  \u2191\u2193 item  \u2190\u2192 change  Enter edit  Esc",
             {textLeft, glassTop + 6.f}, labelColour);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float top = firstItemTop + lineHeight * static_cast<float>(i);
        // The band is drawn before the label and value, which would otherwise be hidden under it.
        if (i == selected) {
            sf::RectangleShape band({glassWidth - 12.f, lineHeight - 2.f});
            band.setPosition({glassLeft + 6.f, top - 2.f});
            band.setFillColor(chosenBand);
            target.draw(band, states);
        }
        drawLine(target, states, font, decodeUtf8(items[i].label), {textLeft, top}, labelColour);
        // The underscore marks the typing position; tail() cuts at the front, so it remains
        // visible in a long text.
        std::u32string value = i == selected && isEditing ? decodeUtf8(edited) + U"_" : valueText(items[i]);
        if (!items[i].status.empty() && !(i == selected && isEditing)) value += U"  " + decodeUtf8(items[i].status);
        drawLine(target, states, font, tail(value, valueColumns), {valueLeft, top}, valueColour);
    }
    if (!message.empty())
        drawLine(target, states, font, tail(decodeUtf8(message), messageColumns),
                 {textLeft, glassTop + glassHeight - 46.f}, refused ? refusalColour : takenColour);
}
