#include "outlets/csv/recorder_outlet.hpp"

void RecorderOutlet::take(const CompleteReading& reading) {
    recorder.record(reading);
    if (recorder.isRecording()) {
        if (rows) rows->fetch_add(1, std::memory_order_relaxed);
    } else {
        lostRows = true;  // the recording ended on a failed write
    }
}
