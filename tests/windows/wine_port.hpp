// What the Windows tests share: the COM port that the instrument driver plays on, and
// telling Wine from Windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "instrument_link.hpp"

// True under Wine, whose ntdll exports wine_get_version.
inline bool runsUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A fresh pseudo-terminal behind the driver's COM port for each test. Skips the test when
// no driver runs (a build on real Windows without scripts/test-windows.sh).
class InstrumentTest : public testing::Test {
protected:
    void SetUp() override {
        if (!InstrumentLink::isAvailable()) {
            GTEST_SKIP() << "no instrument driver: run the tests through scripts/test-windows.sh";
        }
        const std::string failure = instrument.open();
        ASSERT_EQ(failure, "");
        portName = InstrumentLink::portName();
    }

    InstrumentLink instrument;
    std::string portName;
};
