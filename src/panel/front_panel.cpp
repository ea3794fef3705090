#include "front_panel.hpp"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "asset_location.hpp"
#include "draw_pass.hpp"
#include "frame_pacer.hpp"
#include "frame_steps.hpp"
#include "lines_view.hpp"
#include "glass_notice.hpp"
#include "panel_controls.hpp"
#include "picture_file.hpp"
#include "pictures_folder.hpp"
#include "port_keeper.hpp"
#include "port_watcher.hpp"
#include "reading_assembler.hpp"
#include "redraw_policy.hpp"
#include "serial_win.hpp"
#include "sfml_compat.hpp"
#include "readout_view.hpp"
#include "trend_view.hpp"
#include "view_set.hpp"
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

// The open port's glass: its views and what they remember of the port.
struct PortGlass {
    ViewSet& views;
    TrendHistory& history;
    RecentLines& lines;
};

// The glass's part of a press: the views step, the shown view takes Up and Down, and a
// connect starts from the readout with a fresh memory.
void applyToViews(PanelAction action, PortGlass& glass) {
    switch (action) {
        case PanelAction::PreviousView: glass.views.previous(); break;
        case PanelAction::NextView: glass.views.next(); break;
        case PanelAction::ViewUp: glass.views.current().stepUp(); break;
        case PanelAction::ViewDown: glass.views.current().stepDown(); break;
        case PanelAction::Connect:
            glass.views.showFirst();
            glass.history.clear();
            glass.lines.clear();
            break;
        default: break;
    }
}

bool asksForPicture(const sfml_compat::KeyStroke& key, bool firstPress) {
    using Key = sfml_compat::KeyboardKey;
    return firstPress && !key.control && !key.alt && (key.key == Key::P || key.key == Key::Print);
}

struct FrameRequests {
    bool pictureMayBeLost = false;  // the window system may have lost the picture on screen
    bool savePicture = false;       // P or Print was pressed
};

// Takes every pending event: a close request closes the window, each mouse press and key
// press acts on a key.
FrameRequests handleEvents(sf::RenderWindow& window, PortKeeper& keeper, const std::string& selectedPortName,
                           bool& displayOn, HeldKeys& heldKeys, PortGlass& glass) {
    FrameRequests requests;
    sfml_compat::WindowEvent event{};
    sfml_compat::KeyStroke key;
    while (sfml_compat::pollEvent(window, event, key)) {
        if (event == sfml_compat::WindowEvent::Closed) window.close();
        else if (event == sfml_compat::WindowEvent::MouseButtonPressed)
            applyToViews(runPressStep(keeper, window, selectedPortName, displayOn), glass);
        else if (event == sfml_compat::WindowEvent::KeyPressed) {
            const bool firstPress = heldKeys.firstPress(key.key);
            requests.savePicture = asksForPicture(key, firstPress) || requests.savePicture;
            applyToViews(runKeyStep(keeper, window, selectedPortName, displayOn, key, !firstPress), glass);
        } else if (event == sfml_compat::WindowEvent::KeyReleased) heldKeys.release(key.key);
        else if (event == sfml_compat::WindowEvent::FocusLost) heldKeys.releaseAll();
        else if (eventMayLosePicture(event)) requests.pictureMayBeLost = true;
    }
    return requests;
}

}  // namespace

int runFrontPanel(Serial_win& serial, ReadingRecorder& recorder, const std::function<void()>& started,
                  const std::string& startPort, const ReadingTaker& taker,
                  const std::filesystem::path& picturesFolder) {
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

    // The views of the open port's glass, in the order Left/Right step through them.
    TrendHistory history(trendChartColumns);
    ReadoutView readoutView(readoutText, unitText);
    TrendView trendView(history, statusFont);
    RecentLines lines(glassLineCount);
    LinesView linesView(lines, statusFont);
    ViewSet views{&readoutView, &trendView, &linesView};
    PortGlass glass{views, history, lines};
    GlassNotice notice(statusFont);
    const std::filesystem::path pictures = picturesFolder.empty() ? defaultPicturesFolder() : picturesFolder;
    const ReadWatcher followRead = [&history, &lines](const ReadResult& read,
                                                      const std::optional<ChannelReadout>& shown) {
        lines.take(read);
        if (shown) history.add(ColumnHistory::Clock::now(), *shown);
        if (read.outcome == serial_io::ReadOutcome::portLost) history.cut();
    };

    const PanelDrawables scene{panelSprite, blueButtonSprite, greenButtonSprite, statusText, views};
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
        const FrameRequests requests =
            handleEvents(window, keeper, selectedPortName, displayOn, heldKeys, glass);
        if (!window.isOpen()) break;  // closed: nothing left to draw; the port closes at the end
        if (serial.isConnected())
            runReadoutStep(keeper, assembler, statusText, readoutText, recorder, taker, followRead);
        else runStatusStep(keeper, statusText, readoutText, selectedPortName);
        const PanelPicture picture =
            panelPictureFor(displayOn, serial.isConnected(), statusText.getString(), readoutText.getString(),
                            views.currentIndex(), views.current().pictureStamp(), notice.shown());
        // A picture to save is of a frame drawn now, taken before it is shown.
        std::optional<sf::Image> saved;
        const auto capture = [&saved](const sf::RenderWindow& drawn) { saved = sfml_compat::captureWindow(drawn); };
        if (redraw.drawThisFrame(picture, requests.pictureMayBeLost || requests.savePicture))
            drawPanel(window, scene, displayOn, serial.isConnected(), displayOn && notice.shown() ? &notice : nullptr,
                      requests.savePicture ? capture : std::function<void(const sf::RenderWindow&)>{});
        if (saved) {
            const PictureOutcome outcome = savePicture(*saved, pictures);
            std::cout << outcome.consoleLine << std::endl;
            notice.show(outcome.glassLine);
        }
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
