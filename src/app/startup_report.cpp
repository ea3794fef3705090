/*
 * Lends the streams one buffer in memory and later returns their own.
 */
#include "app/startup_report.hpp"

#include <ostream>

StartupReport::StartupReport(std::initializer_list<std::ostream*> streams, bool keep) {
    if (!keep) return;
    for (std::ostream* stream : streams)
        if (stream) taken.emplace_back(stream, stream->rdbuf(&kept));
}

void StartupReport::finish() {
    for (const auto& [stream, own] : taken) {
        stream->flush();
        stream->rdbuf(own);
    }
    // Emptied, so that the destructor's call after an earlier finish() does nothing.
    taken.clear();
}
