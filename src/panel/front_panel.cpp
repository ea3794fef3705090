#include "front_panel.hpp"

#include <chrono>
#include <iostream>
#include <string>

#include "asset_location.hpp"
#include "draw_pass.hpp"
#include "frame_pacer.hpp"
#include "frame_steps.hpp"
#include "panel_controls.hpp"
#include "port_keeper.hpp"
#include "port_watcher.hpp"
#include "reading_assembler.hpp"
#include "redraw_policy.hpp"
#include "serial_win.hpp"
#include "sfml_compat.hpp"
#include "window_wait.hpp"

namespace {

constexpr unsigned windowWidth = 829;
constexpr unsigned windowHeight = 603;
constexpr unsigned bitsPerPixel = 32;
constexpr const char* windowTitle = "Veltrane Labs | TQR350";
constexpr unsigned frameRateLimit = 60;
// While nothing happens the loop still wakes this often, for what comes with time alone: a
// changed port list, the held-back count of a flood, the picture drawn again.
constexpr std::chrono::milliseconds longestSleep{250};

// Opens the font and sets up the text that uses it. Prints the error line on failure.
bool loadText(sf::Font& font, sf::Text& text, const std::string& path, unsigned characterSize,
              sf::Vector2f position, const sf::String& initialString) {
    if (!sfml_compat::openFont(font, path)) {
        std::cout << "Error loading font" << std::endl;
        return false;
    }
    text.setFont(font);
    text.setCharacterSize(characterSize);
    text.setFillColor(sf::Color::White);
    text.setPosition(position);
    text.setString(initialString);
    return true;
}

// Takes every pending event: a close request closes the window, each mouse press and key
// press acts on a key. Returns true when an event says the window system may have lost the
// picture on screen.
bool handleEvents(sf::RenderWindow& window, PortKeeper& keeper, const std::string& selectedPortName,
                  bool& displayOn, HeldKeys& heldKeys) {
    bool pictureMayBeLost = false;
    sfml_compat::WindowEvent event{};
    sfml_compat::KeyStroke key;
    while (sfml_compat::pollEvent(window, event, key)) {
        if (event == sfml_compat::WindowEvent::Closed) window.close();
        else if (event == sfml_compat::WindowEvent::MouseButtonPressed)
            runPressStep(keeper, window, selectedPortName, displayOn);
        else if (event == sfml_compat::WindowEvent::KeyPressed)
            runKeyStep(keeper, window, selectedPortName, displayOn, key, !heldKeys.firstPress(key.key));
        else if (event == sfml_compat::WindowEvent::KeyReleased) heldKeys.release(key.key);
        else if (event == sfml_compat::WindowEvent::FocusLost) heldKeys.releaseAll();
        else if (eventMayLosePicture(event)) pictureMayBeLost = true;
    }
    return pictureMayBeLost;
}

}  // namespace

int runFrontPanel(Serial_win& serial, const std::function<void()>& started,
                  const std::string& startPort, const ReadingTaker& taker) {
    std::string selectedPortName;
    bool displayOn = true;

    // medias/ and fonts/ of the working folder, else the copies installed with the program.
    const std::filesystem::path assets = chooseAssetFolder(installedAssetFolder());

    sf::RenderWindow window;
    sfml_compat::openWindow(window, windowWidth, windowHeight, bitsPerPixel, windowTitle);

    // The scene. Every object is a local, so a failed load releases what was built so far
    // in reverse order, and so does the end of the run.
    sf::Texture panelTexture;
    if (!panelTexture.loadFromFile(assetPath(assets, "medias/base_white.png"))) return 1;
    sf::Sprite panelSprite(panelTexture);
    panelSprite.setScale({1.f, 1.f});

    sf::Texture blueButtonTexture;
    if (!blueButtonTexture.loadFromFile(assetPath(assets, "medias/butt_blue_off.png"))) return 1;
    sf::Sprite blueButtonSprite(blueButtonTexture);
    blueButtonSprite.setScale({1.f, 1.f});
    blueButtonSprite.setPosition({641.f, 30.f});

    sf::Texture greenButtonTexture;
    if (!greenButtonTexture.loadFromFile(assetPath(assets, "medias/butt_green_off.png"))) return 1;
    sf::Sprite greenButtonSprite(greenButtonTexture);
    greenButtonSprite.setScale({1.f, 1.f});
    greenButtonSprite.setPosition({593.f, 30.f});

    sf::Font statusFont;
    sf::Text statusText = sfml_compat::makeText(statusFont);
    if (!loadText(statusFont, statusText, assetPath(assets, "fonts/DejaVuSansMono.ttf"), 16, {190.f, 90.f}, ""))
        return 1;

    sf::Font readoutFont;
    sf::Text readoutText = sfml_compat::makeText(readoutFont);
    if (!loadText(readoutFont, readoutText, assetPath(assets, "fonts/7segment.ttf"), 70, {190.f, 90.f}, "\n"))
        return 1;

    sf::Font unitFont;
    sf::Text unitText = sfml_compat::makeText(unitFont);
    if (!loadText(unitFont, unitText, assetPath(assets, "fonts/DejaVuSansMono.ttf"), 63, {480.f, 95.f},
                  "V\r\nV\r\nV\r\nV"))
        return 1;

    window.setFramerateLimit(frameRateLimit);
    if (started) started();

    const PanelDrawables scene{panelSprite, blueButtonSprite, greenButtonSprite,
                               statusText,  readoutText,      unitText};
    // A frame whose picture is already on screen is not drawn again. Between frames the loop
    // sleeps until input, a finished read or its longest sleep, and never runs faster than the
    // frame rate.
    RedrawPolicy redraw;
    FramePacer pacer(frameRateLimit);
    static_cast<void>(window.setActive(true));  // the wait finds the window's connection through it
    WindowWait wait(sfml_compat::windowHandleNumber(window));
    serial.setReadNotice([&wait] { wait.wake(); });
    ReadingAssembler assembler;  // lines and readings across the reads of the open port
    HeldKeys heldKeys;
    // The port list is re-read off this thread; the keeper reopens a lost port by itself.
    PortWatcher watcher(serial.portLocations());
    PortKeeper keeper(serial);
    if (!startPort.empty()) keeper.connectOrWait(startPort);
    while (window.isOpen()) {
        runPortListStep(keeper, watcher, selectedPortName);
        const bool pictureMayBeLost = handleEvents(window, keeper, selectedPortName, displayOn, heldKeys);
        if (!window.isOpen()) break;  // closed: nothing left to draw; the port closes at the end
        if (serial.isConnected()) runReadoutStep(keeper, assembler, statusText, readoutText, taker);
        else runStatusStep(keeper, statusText, readoutText, selectedPortName);
        const PanelPicture picture = panelPictureFor(displayOn, serial.isConnected(), statusText.getString(),
                                                     readoutText.getString());
        if (redraw.drawThisFrame(picture, pictureMayBeLost))
            drawPanel(window, scene, displayOn, serial.isConnected());
        // Input that came during the frame ends the wait at once; the pacer then holds the
        // loop to the frame rate.
        wait.waitForActivity(longestSleep);
        pacer.endFrame();
    }
    serial.stopReading();  // the window is closed: no read from here on
    serial.setReadNotice({});  // the wait ends with this function
    reportAllHeldBackReadingErrors();
    return 0;
}
