/*
 * Zero takes the plural too: 0 with "reading" and no plural gives "0 readings".
 */
#include "text/counted_text.hpp"

std::string countedText(std::uint64_t count, std::string_view singular, std::string_view plural) {
    std::string text = std::to_string(count) + " ";
    if (count == 1) text += singular;
    else if (plural.empty()) text.append(singular).append("s");
    else text += plural;
    return text;
}
