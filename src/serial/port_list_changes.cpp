/*
 * Compares two port lists to word their differences, and works out which entry stays selected when
 * one list replaces another. Both functions depend on their arguments alone.
 */
#include "serial/port_list_changes.hpp"

#include <algorithm>
#include <cstdlib>

#include "text/console_text.hpp"

std::vector<std::string> portListChangeLines(const PortList& before, const PortList& after) {
    std::vector<bool> kept(after.size(), false);
    std::vector<std::string> lines;
    // Each old entry keeps one equal new entry; the old entries left over went.
    for (const auto& port : before) {
        // Marking matches in kept makes duplicates count: with two equal entries before and one
        // after, the first old entry claims it and the second is reported as removed.
        std::size_t match = 0;
        while (match < after.size() && (kept[match] || after[match] != port)) ++match;
        if (match < after.size()) kept[match] = true;
        else lines.push_back("Port removed: " + consoleSafe(port.first));
    }
    if (!before.empty() && after.empty()) lines.emplace_back("No serial port in Vector.");
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!kept[i]) lines.push_back("Port added: " + consoleSafe(after[i].second));
    }
    return lines;
}

std::int32_t selectionAfterListChange(const PortList& after, const std::string& selectedName,
                                      std::int32_t selectedIndex, std::int32_t highestIndex) {
    std::int64_t chosen = selectedIndex;
    std::int64_t bestDistance = -1;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].first != selectedName) continue;
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(i) - selectedIndex);
        // The strict comparison lets the earlier entry win a tie: with the name at 1 and 3 and the
        // old index 2, the result is 1.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            chosen = static_cast<std::int64_t>(i);
        }
    }
    // Five entries with highestIndex 3 cap a choice of 4 at 3. An empty list gives -1 here, which
    // the outer max below turns into 0.
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(after.size()) - 1, highestIndex);
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::min(chosen, last), 0));
}
