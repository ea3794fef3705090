#include "panel/front_panel.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "panel/alarm_grille.hpp"
#include "panel/asset_location.hpp"
#include "panel/draw_pass.hpp"
#include "panel/font_check.hpp"
#include "panel/frame_input.hpp"
#include "panel/frame_pacer.hpp"
#include "panel/frame_shape.hpp"
#include "panel/views/lines_view.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/glass_notice.hpp"
#include "panel/views/marked_glass.hpp"
#include "panel/choice_glass.hpp"
#include "panel/panel_choices.hpp"
#include "panel/panel_controls.hpp"
#include "panel/pictures/picture_file.hpp"
#include "panel/pictures/pictures_folder.hpp"
#include "panel/pictures/statistics_file.hpp"
#include "readings/reading_assembler.hpp"  // the held-back error lines, reported at the end
#include "panel/reading_source.hpp"
#include "feed/reading_fan_out.hpp"
#include "panel/redraw_policy.hpp"
#include "panel/region_show.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/views/readout_view.hpp"
#include "panel/views/statistics_view.hpp"
#include "panel/views/trend_view.hpp"
#include "panel/views/view_set.hpp"
#include "panel/window_fit.hpp"
#include "panel/window_identity.hpp"
#include "panel/window_wait.hpp"

namespace {

constexpr unsigned bitsPerPixel = 32;
constexpr const char* windowTitle = "Veltrane Labs | TQR350";
// The window's class, as the desktop entry's StartupWMClass says.
constexpr const char* windowClassName = "tqr350";
// The window library's own limit, for the draws that answer input back to back (a held key's
// repeats); the glass's pace while readings stream in is FramePacer's.
constexpr unsigned frameRateLimit = 60;
// What a source's sleep limit is measured against: a source that gives this back has nothing
// falling due, and the loop sleeps until something happens.
constexpr std::chrono::milliseconds noSourceDeadline{std::chrono::hours(24)};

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

// The source's texts onto the glass's.
void showOnGlass(const GlassTexts& glass, sf::Text& statusText, sf::Text& readoutText, sf::Text& footnoteText) {
    statusText.setString(sf::String::fromUtf32(glass.status.begin(), glass.status.end()));
    readoutText.setString(glass.readout);
    footnoteText.setString(sf::String::fromUtf32(glass.footnote.begin(), glass.footnote.end()));
}

}  // namespace

int runFrontPanel(ReadingSource& source, ReadingFanOut& fanOut, const std::function<void()>& started,
                  const std::filesystem::path& picturesFolder, const OutsideEnd& outsideEnd, PanelChoices* choices) {
    ReadingMeasures& measures = fanOut.measures();
    bool displayOn = true;

    // medias/ and fonts/ of the working folder, else the copies installed with the program.
    const std::filesystem::path assets = chooseAssetFolder(installedAssetFolder());

#ifndef _WIN32
    // Mesa's software renderer (a machine without a graphics driver, a remote desktop) wakes a
    // worker thread per core for every frame; for a picture this small their waking costs more
    // than the drawing they share, twice the frame's cost on a many-core machine. One worker
    // unless the user chose otherwise; other drivers do not read it.
    setenv("LP_NUM_THREADS", "1", 0);
#endif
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
    GlassTexts glass{U"", "\n", U""};  // as the texts were loaded

    window.setFramerateLimit(frameRateLimit);
    if (started) started();

    // The views of the open port's glass, in the order Left/Right step through them.
    TrendHistory history(trendChartColumns);
    GlassModes modes(measures.limits());
    ReadoutView readoutView(readoutText, unitText, modes, statusFont);
    TrendView trendView(history, statusFont, modes, measures.limits());
    StatisticsView statisticsView(measures, statusFont);
    RecentLines lines(glassLineCount);
    LinesView linesView(lines, statusFont);
    ViewSet views{&readoutView, &trendView, &statisticsView, &linesView};
    const MarkedGlass markedGlass(views, modes, statusFont,
                                  [choices] { return choices != nullptr && choices->recording(); });
    bool alarmLit = false;
    const GlassWithAlarm glassWithAlarm(markedGlass, alarmLit);
    GlassNotice notice(statusFont);
    const std::filesystem::path givenPictures = picturesFolder.empty() ? defaultPicturesFolder() : picturesFolder;
    std::filesystem::path pictures = givenPictures;
    PortGlass portGlass{views, history, lines, modes, trendView, statisticsView, measures};
    std::optional<SetupView> setupView;
    if (choices) {
        setupView.emplace(*choices, statusFont);
        views.show(choices->keptView());
    }
    ChoiceGlass choiceGlass{choices, setupView ? &*setupView : nullptr, notice};
    const GlassExtras extras(choiceGlass.setup, notice, displayOn);
    // What the choices' changes mean for the glass: its bands, the trend's window, P's folder.
    std::optional<std::size_t> choicesTaken;
    const auto takeUpChoices = [&] {
        if (!choices || choicesTaken == choices->version()) return;
        choicesTaken = choices->version();
        modes.setLimits(measures.limits());
        trendView.showWindow(choices->keptTrendWindow());
        pictures = choices->picturesFolder().empty() ? givenPictures : choices->picturesFolder();
    };
    takeUpChoices();
    if (choices) trendView.showLook(choices->keptTrendLook());
    std::size_t shownView = views.currentIndex();
    std::size_t shownWindow = trendView.windowIndex();
    TrendLook shownLook = trendView.look();
    // Every source's reads: a replayed or subscribed reading too is charted at its arrival, the
    // chart ending at the present (a recording's own times lie in the past, spaced other than
    // the replay's speed plays them).
    fanOut.followOnGlass([&history, &lines, &modes](const ReadResult& read, const ReadingsOfRead& taken) {
        lines.take(read);
        modes.followFinished(taken.finished);
        if (taken.readout) {
            history.add(ColumnHistory::Clock::now(), *taken.readout);
            modes.follow(*taken.readout);
        }
        if (read.outcome == serial_io::ReadOutcome::portLost) history.cut();
    });

    // The glass area's piece of the panel picture, drawn under the glass in a frame that draws
    // only the glass.
    const sf::Sprite glassBackground = [&panelTexture] {
        sf::Sprite piece(panelTexture, sfml_compat::makeIntRect({glassAreaLeft, glassAreaTop}, {glassAreaWidth, glassAreaHeight}));
        piece.setPosition({float(glassAreaLeft), float(glassAreaTop)});
        return piece;
    }();
    const PanelDrawables scene{panelSprite,  blueButtonSprite, greenButtonSprite, statusText,
                               glassWithAlarm, &footnoteText, &glassBackground};
    // A frame whose picture is already on screen is not drawn again; a changed one is drawn at
    // once after input, else at the glass's pace (FramePacer). Between frames the loop sleeps
    // until input, a finished read, an expose, or the next thing that time alone brings: the
    // paced draw, a notice's end, the shown view's next step (the trend's scroll), a
    // source's row falling due. With none of these it sleeps without a limit.
    // Where the window's back buffer can be shown in part (RegionShow), it is never swapped: it
    // keeps the whole picture, and a frame that changes only the glass draws and shows only the
    // glass area, a third of the window; in a software renderer the whole panel picture's copy
    // is most of a frame's cost.
    RedrawPolicy redraw;
    FramePacer pacer;
    const RegionShow regionShow(window);
    FrameShaper shaper(regionShow.available(), windowWidth, windowHeight);
    static_cast<void>(window.setActive(true));  // the wait finds the window's connection through it
    WindowWait wait(sfml_compat::windowHandleNumber(window), outsideEnd.waitable);
    source.begin([&wait] { wait.wake(); });
    HeldKeys heldKeys;
    while (window.isOpen()) {
        source.followChanges();
        const bool exposed = wait.takeExposed();  // before the window library takes the events
        const FrameRequests requests = handleEvents(window, source, displayOn, heldKeys, portGlass, choiceGlass);
        takeUpChoices();
        if (setupView) setupView->refresh();
        if (choices && (views.currentIndex() != shownView || trendView.windowIndex() != shownWindow)) {
            shownView = views.currentIndex();
            shownWindow = trendView.windowIndex();
            choices->shownChanged(shownView, shownWindow);
        }
        if (choices && trendView.look() != shownLook) {
            shownLook = trendView.look();
            choices->trendLookChanged(shownLook);
        }
        if (outsideEnd.asked && outsideEnd.asked()) window.close();  // ends as a close does
        if (!window.isOpen()) break;  // closed: nothing left to draw; the source ends below
        source.refresh(glass);
        // Again after the frame's keys and reads, which may have closed or lost the port: the
        // port list is then followed from now on, not from whatever wakes the loop next.
        source.followChanges();
        showOnGlass(glass, statusText, readoutText, footnoteText);
        alarmLit = anyChannelOutside(measures.outsideSince());
        // The footnote is drawn with the glass, so it counts as part of it.
        const bool glassViewShown = displayOn && source.isLinked();
        const PanelPicture picture =
            panelPictureFor(displayOn, source.isLinked(), statusText.getString(),
                            readoutText.getString() + footnoteText.getString(), views.currentIndex(),
                            choiceStamp(views, modes, choiceGlass) * 2 + (alarmLit ? 1 : 0), notice.shown());
        const bool pictureMayBeLost = requests.pictureMayBeLost || exposed || requests.savePicture;
        if (requests.resized) {
            const bool wasInPart = shaper.inPart();
            shaper.resized(window.getSize().x, window.getSize().y);
            // Mesa's buffers take the window's new size only after a swap, and none came while
            // the glass was shown in part: one now, so that the next frame is drawn at it.
            if (wasInPart && !shaper.inPart()) window.display();
        }
        const FramePacer::Clock::time_point now = FramePacer::Clock::now();
        pacer.setInterval(views.current().frameInterval());
        bool drawWaits = redraw.needsDrawing(picture, pictureMayBeLost);
        if (drawWaits && pacer.mayDraw(now, requests.pressed || pictureMayBeLost)) {
            // A picture to save is of a frame drawn now, taken before it is shown.
            std::optional<sf::Image> saved;
            const auto capture = [&saved](const sf::RenderWindow& drawn) { saved = sfml_compat::captureWindow(drawn); };
            // The setup view and a notice, over the glass.
            const sf::Drawable* shownNotice = &extras;
            std::optional<GlassInnerPart> inner;
            if (glassViewShown) inner = views.current().innerPart();
            FrameFacts facts{glassViewShown, pictureMayBeLost, setupView && setupView->isOpen(), alarmLit, std::nullopt};
            if (inner)
                facts.innerOutside = glassOutsideStamp(inner->outsideStamp, views.currentIndex(),
                                                       footnoteText.getString(), modes, choiceGlass, notice.shown());
            const FrameShape shape = shaper.next(facts);
            if (shape == FrameShape::innerPart) {
                if (!views.current().drawInnerPart(window, panelTexture))
                    drawGlassPart(window, scene, shownNotice, inner->left, inner->top, inner->width, inner->height);
                regionShow.show(window, {inner->left, inner->top, inner->width, inner->height});
            } else if (shape == FrameShape::glassArea) {
                drawGlassArea(window, scene, shownNotice);
                regionShow.show(window, {glassAreaLeft, glassAreaTop, glassAreaWidth, glassAreaHeight});
            } else if (shaper.inPart()) {
                drawPanel(window, scene, displayOn, source.isLinked(), shownNotice,
                          requests.savePicture ? capture : std::function<void(const sf::RenderWindow&)>{},
                          [&regionShow](sf::RenderWindow& drawn) {
                              regionShow.show(drawn, {0, 0, int(windowWidth), int(windowHeight)});
                          });
            } else {
                drawPanel(window, scene, displayOn, source.isLinked(), shownNotice,
                          requests.savePicture ? capture : std::function<void(const sf::RenderWindow&)>{});
            }
            shaper.drew(facts, shape);
            redraw.drawn(picture);
            pacer.drew(now);
            drawWaits = false;
            if (saved) {
                const PictureOutcome outcome = savePicture(*saved, pictures);
                std::cout << outcome.consoleLine << std::endl;
                notice.show(outcome.glassLine);
                ++choiceGlass.notices;
                drawWaits = true;  // the notice is to be drawn
            }
        }
        if (requests.saveStatistics) {
            const PictureOutcome outcome = saveStatistics(statisticsView.shownTable(), pictures);
            std::cout << outcome.consoleLine << std::endl;
            notice.show(outcome.glassLine);
            ++choiceGlass.notices;
            drawWaits = true;
        }
        std::optional<FramePacer::Clock::time_point> viewStep;
        if (glassViewShown)
            if (const auto untilChange = views.current().untilChange())
                // No draw before the pace allows one: the trend's columns come faster than that.
                viewStep = std::max<FramePacer::Clock::time_point>(now + *untilChange, pacer.nextDrawAt());
        const std::chrono::milliseconds sourceLimit = source.sleepLimit(noSourceDeadline);
        const std::optional<FramePacer::Clock::time_point> sourceDue =
            sourceLimit < noSourceDeadline ? std::optional<FramePacer::Clock::time_point>(now + sourceLimit)
                                           : std::nullopt;
        const auto deadline = earliestDeadline(
            {drawWaits ? std::optional<FramePacer::Clock::time_point>(pacer.nextDrawAt()) : std::nullopt,
             displayOn ? notice.endsAt(now) : std::nullopt, viewStep, sourceDue});
        // Input that came during the frame ends the wait at once.
        wait.waitForActivity(waitUntil(deadline, FramePacer::Clock::now()));
    }
    if (choices) choices->windowClosing();
    source.end();
    fanOut.followOnGlass({});  // the views end with the window
    reportAllHeldBackReadingErrors();
    return 0;
}
