#include "outlets/csv/recorder_outlet.hpp"

void RecorderOutlet::take(const CompleteReading& reading) {
    recorder.record(reading);
    if (rows && recorder.isRecording()) rows->fetch_add(1, std::memory_order_relaxed);
}
