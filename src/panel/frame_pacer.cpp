/*
 * Limits how often frames are drawn and works out how long the loop may sleep until the nearest
 * deadline.
 */
#include "panel/frame_pacer.hpp"

#include <algorithm>

bool FramePacer::mayDraw(Clock::time_point now, bool urgent) const {
    // The first frame has no lastDraw and is drawn at once.
    return urgent || !lastDraw || now - *lastDraw >= interval;
}

std::optional<FramePacer::Clock::time_point> earliestDeadline(
    std::initializer_list<std::optional<FramePacer::Clock::time_point>> deadlines) {
    std::optional<FramePacer::Clock::time_point> earliest;
    for (const auto& deadline : deadlines)
        if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    return earliest;
}

std::optional<std::chrono::milliseconds> waitUntil(std::optional<FramePacer::Clock::time_point> deadline,
                                                   FramePacer::Clock::time_point now) {
    if (!deadline) return std::nullopt;
    // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on 0; a past deadline gives 0.
    return std::max(std::chrono::milliseconds::zero(), std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
}
