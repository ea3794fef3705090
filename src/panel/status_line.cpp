/*
 * Builds the port list, the connect target and the notices as one text, then derives the glass's
 * version from it.
 */
#include "panel/status_line.hpp"

#include <algorithm>

#include "panel/glass_text.hpp"

namespace {

std::int32_t clampToList(std::int32_t index, std::size_t count) {
    // Signed 64-bit, so an empty list gives -1 and not a huge number; the outer max then makes it
    // 0. With 3 ports, 5 becomes 2 and -1 becomes 0.
    const auto last = static_cast<std::int64_t>(count) - 1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(index, last), 0));
}

}  // namespace

std::string portEntryLine(const std::string& name, const std::string& description) {
    return name + " : " + description;
}

StatusLine buildStatusLine(const PortList& ports, std::int32_t selectedIndex,
                           const std::vector<std::string>& noticeLines) {
    StatusLine line;
    line.selectedIndex = clampToList(selectedIndex, ports.size());
    for (const auto& [name, description] : ports) line.text += portEntryLine(name, description) + "\r\n";
    // The list is never empty; should it be, there is no name to select.
    if (!ports.empty()) line.selectedPortName = ports[static_cast<std::size_t>(line.selectedIndex)].first;
    // The last port line already ended in "\r\n", so this one leaves the empty line.
    line.text += "\r\nConnect to: " + line.selectedPortName;
    for (const std::string& notice : noticeLines)
        for (const std::string& piece : wrapLineAtBlanks(notice, statusLineColumns)) line.text += "\r\n" + piece;
    // Decoded before the cut, so that columns count characters and not UTF-8 bytes.
    line.glassText = fitLinesToColumns(decodeUtf8(line.text), statusLineColumns);
    return line;
}
