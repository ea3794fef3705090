// The frame loop's wait: it ends for a wake from another thread, for input to the window
// (coming during the wait, or already read off the connection before it), and otherwise at its
// limit. On X11 on a real window of the tests' display; on Windows on the thread's message queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "panel/window_wait.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <SFML/Window/Mouse.hpp>
#include <unistd.h>

#include "panel/sfml_compat.hpp"
#endif

namespace {

using std::chrono::milliseconds;
using Outcome = WindowWait::Outcome;

// Long enough that a wait ending at it shows the wake or input was missed.
constexpr milliseconds missed{60000};

class WaitingForActivity : public testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // gives the thread its queue
#else
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        sf::Mouse::setPosition({0, 0});  // the pointer starts outside the window
        sfml_compat::openWindow(window, 400, 300, 32, "window wait");
        window.setPosition({300, 300});
        ASSERT_TRUE(window.setActive(true));
#endif
#ifdef _WIN32
        wait = std::make_unique<WindowWait>(0);
#else
        wait = std::make_unique<WindowWait>(sfml_compat::windowHandleNumber(window));
#endif
        takeInput();
    }

    // Takes what input came, as the frame loop does before it waits.
    void takeInput() {
#ifdef _WIN32
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
#else
        sfml_compat::WindowEvent event{};
        while (sfml_compat::pollEvent(window, event)) {
        }
#endif
    }

    // A wait that takes whatever input comes (the window system may still report the window's
    // opening) and waits again, up to ten times; the outcome of the last wait. On the
    // fixture's wait unless another is given.
    Outcome waitThroughInput(milliseconds limit, WindowWait* on = nullptr) {
        Outcome outcome = Outcome::input;
        for (int tries = 0; tries < 10 && outcome == Outcome::input; ++tries) {
            takeInput();
            outcome = (on ? on : wait.get())->waitForActivity(limit);
        }
        return outcome;
    }

    // Input to the window from outside this thread while it waits.
    void giveInputFromElsewhere() {
#ifdef _WIN32
        PostThreadMessageW(testThread, WM_USER, 0, 0);
#else
        const std::string command = "xdotool mousemove --window " +
                                    std::to_string(sfml_compat::windowHandleNumber(window)) + " 40 40";
        EXPECT_EQ(std::system(command.c_str()), 0);
#endif
    }

#ifdef _WIN32
    const DWORD testThread = GetCurrentThreadId();
#else
    sf::RenderWindow window;
#endif
    std::unique_ptr<WindowWait> wait;
};

TEST_F(WaitingForActivity, WatchesTheWindowSystemsInput) { EXPECT_TRUE(wait->watchesInput()); }

TEST_F(WaitingForActivity, NothingHappeningEndsItAtItsLimit) {
    EXPECT_EQ(waitThroughInput(milliseconds(50)), Outcome::timedOut);
}

TEST_F(WaitingForActivity, AWakeFromAnotherThreadEndsIt) {
    std::thread waker([this] {
        std::this_thread::sleep_for(milliseconds(100));
        wait->wake();
    });
    EXPECT_EQ(waitThroughInput(missed), Outcome::woken);
    waker.join();
}

// Wakes that came before the wait end it at once, and count as one.
TEST_F(WaitingForActivity, WakesBeforeItEndItOnce) {
    wait->wake();
    wait->wake();
    EXPECT_EQ(waitThroughInput(missed), Outcome::woken);
    EXPECT_EQ(waitThroughInput(milliseconds(50)), Outcome::timedOut);
}

TEST_F(WaitingForActivity, InputDuringItEndsIt) {
    std::thread other([this] {
        std::this_thread::sleep_for(milliseconds(100));
        giveInputFromElsewhere();
    });
    EXPECT_EQ(wait->waitForActivity(missed), Outcome::input);
    other.join();
}

// The program asked to end (a signal) ends the wait under way and every one after it, so the
// frame loop cannot sleep through its end.
TEST_F(WaitingForActivity, TheEndAskedForEndsItAndEveryLaterOne) {
#ifdef _WIN32
    const HANDLE endAsked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(endAsked, nullptr);
    WindowWait ending(0, reinterpret_cast<std::intptr_t>(endAsked));
    const auto askToEnd = [endAsked] { SetEvent(endAsked); };
#else
    int endPipe[2];
    ASSERT_EQ(pipe(endPipe), 0);
    WindowWait ending(sfml_compat::windowHandleNumber(window), endPipe[0]);
    const auto askToEnd = [&endPipe] { EXPECT_EQ(write(endPipe[1], "x", 1), 1); };
#endif
    EXPECT_EQ(waitThroughInput(milliseconds(50), &ending), Outcome::timedOut);
    std::thread asker([&askToEnd] {
        std::this_thread::sleep_for(milliseconds(100));
        askToEnd();
    });
    EXPECT_EQ(waitThroughInput(missed, &ending), Outcome::woken);
    asker.join();
    EXPECT_EQ(waitThroughInput(missed, &ending), Outcome::woken);
    EXPECT_EQ(waitThroughInput(missed, &ending), Outcome::woken);
#ifdef _WIN32
    CloseHandle(endAsked);
#else
    for (const int end : endPipe) close(end);
#endif
}

#ifndef _WIN32
// Events read off the connection while a reply was awaited wait in the library's queue, where
// a wait on the connection alone would not see them.
TEST_F(WaitingForActivity, InputAlreadyReadOffTheConnectionEndsIt) {
    ASSERT_EQ(waitThroughInput(milliseconds(50)), Outcome::timedOut);
    sf::Mouse::setPosition({40, 40}, window);  // the pointer enters the window
    std::this_thread::sleep_for(milliseconds(200));
    static_cast<void>(window.getPosition());  // a request whose reply comes after the events
    EXPECT_EQ(wait->waitForActivity(missed), Outcome::input);
}
#endif

}  // namespace
