/*
 * Sorts values into a ring of time columns, so memory stays fixed however long the run. A time
 * becomes a column number counted from the clock's epoch, and that number modulo the ring's size
 * picks the cell. add clears a cell left from an earlier lap before using it; column answers null
 * for one.
 */
#include "readings/column_history.hpp"

#include <algorithm>

namespace {

// Rounds down where plain division rounds toward zero: -1 by 1000 gives -1, not 0, so column 0 is
// no wider than the others.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

}  // namespace

ColumnHistory::ColumnHistory(std::size_t columns, Clock::duration window)
    : length(std::max<Clock::duration>(window / static_cast<Clock::rep>(std::max<std::size_t>(columns, 1)),
                                       std::chrono::microseconds(1))),
      cells(std::max<std::size_t>(columns, 1)),
      cellNumbers(cells.size(), -1) {}

std::int64_t ColumnHistory::columnOf(Clock::time_point at) const {
    return floorDivide(at.time_since_epoch().count(), length.count());
}

const HistoryColumn* ColumnHistory::column(std::int64_t number) const {
    // With 4 cells and newest 9, columns 6 to 9 are in the window. Column 6 shares slot 2 with
    // column 2, so the number kept there decides.
    if (number < 0 || number > newest || number <= newest - static_cast<std::int64_t>(cells.size())) return nullptr;
    const auto slot = static_cast<std::size_t>(number % static_cast<std::int64_t>(cells.size()));
    return cellNumbers[slot] == number ? &cells[slot] : nullptr;
}

void ColumnHistory::add(Clock::time_point at, const ChannelReadout& values) {
    ++changes;
    // A clock never runs back, but a caller's time may come late: it joins the newest column.
    const std::int64_t number = std::max(columnOf(at), newest);
    // Negative only while nothing is stored and the time lies before the epoch; the slot below
    // needs a number of 0 or more.
    if (number < 0) return;
    newest = number;
    const auto slot = static_cast<std::size_t>(number % static_cast<std::int64_t>(cells.size()));
    if (cellNumbers[slot] != number) {
        cells[slot] = HistoryColumn{};
        cellNumbers[slot] = number;
    }
    HistoryColumn& cell = cells[slot];
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        if (!values[channel]) {
            cutSinceLast[channel] = true;
            continue;
        }
        const std::int32_t value = *values[channel];
        std::optional<ColumnSpan>& span = cell.channels[channel];
        if (span) {
            span->low = std::min(span->low, value);
            span->high = std::max(span->high, value);
            span->last = value;
        } else {
            const std::optional<std::int64_t>& previous = lastValueColumn[channel];
            // In columns of 50 ms, values 40 columns apart still join and 41 do not.
            const bool near = previous && (number - *previous == 1 || (number - *previous) * length <= joinLimit);
            span = ColumnSpan{value, value, value, value, near && !cutSinceLast[channel]};
        }
        lastValueColumn[channel] = number;
        cutSinceLast[channel] = false;
    }
}

void ColumnHistory::cut() {
    ++changes;
    cutSinceLast.fill(true);
}
