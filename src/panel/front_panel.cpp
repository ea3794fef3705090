#include "front_panel.hpp"

#include <chrono>
#include <iostream>
#include <string>

#include "asset_location.hpp"
#include "draw_pass.hpp"
#include "font_check.hpp"
#include "frame_pacer.hpp"
#include "frame_steps.hpp"
#include "panel_controls.hpp"
#include "reading_assembler.hpp"  // the held-back error lines, reported at the end
#include "reading_source.hpp"
#include "redraw_policy.hpp"
#include "sfml_compat.hpp"
#include "window_fit.hpp"
#include "window_identity.hpp"
#include "window_wait.hpp"

namespace {

constexpr unsigned windowWidth = 829;
constexpr unsigned windowHeight = 603;
constexpr unsigned bitsPerPixel = 32;
constexpr const char* windowTitle = "Veltrane Labs | TQR350";
// The window's class, as the desktop entry's StartupWMClass says.
constexpr const char* windowClassName = "tqr350";
constexpr unsigned frameRateLimit = 60;
// While nothing happens the loop still wakes this often, for what comes with time alone: a
// changed port list, the held-back count of a flood, the picture drawn again. A source may
// ask for less (a replayed row falls due).
constexpr std::chrono::milliseconds longestSleep{250};

// What each font must draw: the readout's tags, digits and over-limit sign; the status
// line's printable ASCII; the unit.
constexpr const char* readoutCharacters = "C0123456789-.L ";
constexpr const char* unitCharacters = "V";

// Opens the font, checks that it draws the characters needed, and sets up the text that uses
// it. Prints the error line on failure.
bool loadText(sf::Font& font, sf::Text& text, const std::string& path, const std::string& needed,
              unsigned characterSize, sf::Vector2f position, const sf::String& initialString) {
    if (!sfml_compat::openFont(font, path) || !fontDrawsCharacters(font, needed, characterSize)) {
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
bool handleEvents(sf::RenderWindow& window, ReadingSource& source, bool& displayOn, HeldKeys& heldKeys) {
    bool pictureMayBeLost = false;
    sfml_compat::WindowEvent event{};
    sfml_compat::KeyStroke key;
    while (sfml_compat::pollEvent(window, event, key)) {
        if (event == sfml_compat::WindowEvent::Resized)
            window.setView(letterboxView({float(windowWidth), float(windowHeight)}, window.getSize()));
        if (event == sfml_compat::WindowEvent::Closed) window.close();
        else if (event == sfml_compat::WindowEvent::MouseButtonPressed)
            runPressStep(source.keys(), window, source.connectTarget(), displayOn);
        else if (event == sfml_compat::WindowEvent::KeyPressed)
            runKeyStep(source.keys(), window, source.connectTarget(), displayOn, key, !heldKeys.firstPress(key.key));
        else if (event == sfml_compat::WindowEvent::KeyReleased) heldKeys.release(key.key);
        else if (event == sfml_compat::WindowEvent::FocusLost) heldKeys.releaseAll();
        else if (eventMayLosePicture(event)) pictureMayBeLost = true;
    }
    return pictureMayBeLost;
}

}  // namespace

int runFrontPanel(ReadingSource& source, const std::function<void()>& started) {
    bool displayOn = true;

    // medias/ and fonts/ of the working folder, else the copies installed with the program.
    const std::filesystem::path assets = chooseAssetFolder(installedAssetFolder());

    sf::RenderWindow window;
    sfml_compat::openWindow(window, windowWidth, windowHeight, bitsPerPixel, windowTitle);
    static_cast<void>(window.setActive(true));  // the class is set through the context's connection
    setWindowClassName(sfml_compat::windowHandleNumber(window), windowClassName);
    // The icon is no essential: without it (SFML says why) the window keeps the system's.
    sf::Image icon;
    if (icon.loadFromFile(assetPath(assets, "medias/tqr350_icon.png"))) sfml_compat::setWindowIcon(window, icon);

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
    if (!loadText(statusFont, statusText, assetPath(assets, "fonts/DejaVuSansMono.ttf"), printableAscii(), 16,
                  {190.f, 90.f}, ""))
        return 1;

    sf::Font readoutFont;
    sf::Text readoutText = sfml_compat::makeText(readoutFont);
    if (!loadText(readoutFont, readoutText, assetPath(assets, "fonts/7segment.ttf"), readoutCharacters, 70,
                  {190.f, 90.f}, "\n"))
        return 1;

    sf::Font unitFont;
    sf::Text unitText = sfml_compat::makeText(unitFont);
    if (!loadText(unitFont, unitText, assetPath(assets, "fonts/DejaVuSansMono.ttf"), unitCharacters, 63,
                  {480.f, 95.f},
                  "V\r\nV\r\nV\r\nV"))
        return 1;

    // The source's line below the readout (a replay's file, time and progress).
    sf::Text footnoteText = sfml_compat::makeText(statusFont);
    footnoteText.setCharacterSize(13);
    footnoteText.setFillColor(sf::Color::White);
    footnoteText.setPosition({190.f, 378.f});
    GlassTexts glass{statusText, readoutText, footnoteText};

    window.setFramerateLimit(frameRateLimit);
    if (started) started();

    const PanelDrawables scene{panelSprite, blueButtonSprite, greenButtonSprite,
                               statusText,  readoutText,      unitText,         &footnoteText};
    // A frame whose picture is already on screen is not drawn again. Between frames the loop
    // sleeps until input, a finished read or its longest sleep, and never runs faster than the
    // frame rate.
    RedrawPolicy redraw;
    FramePacer pacer(frameRateLimit);
    static_cast<void>(window.setActive(true));  // the wait finds the window's connection through it
    WindowWait wait(sfml_compat::windowHandleNumber(window));
    source.begin([&wait] { wait.wake(); });
    HeldKeys heldKeys;
    while (window.isOpen()) {
        source.followChanges();
        const bool pictureMayBeLost = handleEvents(window, source, displayOn, heldKeys);
        if (!window.isOpen()) break;  // closed: nothing left to draw; the source ends below
        source.refresh(glass);
        // The footnote is drawn with the readout, so it counts as part of it.
        const PanelPicture picture = panelPictureFor(displayOn, source.isLinked(), statusText.getString(),
                                                     readoutText.getString() + footnoteText.getString());
        if (redraw.drawThisFrame(picture, pictureMayBeLost)) drawPanel(window, scene, displayOn, source.isLinked());
        // Input that came during the frame ends the wait at once; the pacer then holds the
        // loop to the frame rate.
        wait.waitForActivity(source.sleepLimit(longestSleep));
        pacer.endFrame();
    }
    source.end();
    reportAllHeldBackReadingErrors();
    return 0;
}
