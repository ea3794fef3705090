// What one drawn frame of the connected panel costs: the panel picture, a full readout and the
// units, shown on a real window of the X display (DISPLAY). The time counted is the whole
// process's CPU time, since a software renderer draws on threads of its own.
//   drawnFrame/copied   the frame as the panel draws it: the opaque picture copied
//   drawnFrame/blended  the same frame with the picture blended over the cleared window
//   drawnFrame/trend    the trend view in place of the readout: its 1 h window full, 100 readings
//                       a second for the whole hour (simulated time), four drifting channels
//   drawnFrame/lanes    the same trend in four lanes, each on its own axis, with the cursor
//                       over the chart and its reading
//   glassArea/readout   what a paced frame of a connected panel draws: only the glass area (its
//                       piece of the panel picture, then the view), finished (glFinish), not shown
//   glassArea/trend     the same with the trend in its 10 s window, a reading every 100 ms
//   innerPart/trend     that trend's chart drawn over the last frame, as while its labels stay
// Each run reports the process's resident memory after it (rss_MiB): the trend's run comes last,
// so its figure less the readout's is what an hour of history costs.
// Run from the project's root (it reads medias/ and fonts/):
//   build/benchmarks/tqr350_draw_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#ifdef __linux__
#include <unistd.h>
#endif

#include <SFML/OpenGL.hpp>

#include "panel/asset_location.hpp"
#include "panel/draw_pass.hpp"
#include "panel/views/readout_view.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/views/trend_view.hpp"

namespace {

// The process's resident memory in MiB (Linux; 0 elsewhere).
double residentMiB() {
#ifdef __linux__
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

using Clock = ColumnHistory::Clock;
const Clock::time_point benchmarkNow{std::chrono::hours(1000)};

// An hour at 100 readings a second: four channels drifting, a spike now and then.
void fillHour(TrendHistory& history) {
    for (int tick = 0; tick < 3600 * 100; ++tick) {
        const Clock::time_point at = benchmarkNow - std::chrono::hours(1) + std::chrono::milliseconds(10 * tick);
        const std::int32_t drift = (tick / 50) % 400;
        history.add(at, {53 + drift, 210 - drift / 2, 115 + (tick % 997 == 0 ? 300 : 0), -53 + drift / 4});
    }
}

// The 10 s window with a reading every 100 ms, the newest now.
void fillTenSeconds(TrendHistory& history) {
    for (int tick = 0; tick < 100; ++tick)
        history.add(benchmarkNow - std::chrono::milliseconds(100 * (100 - tick)),
                    {53 + tick, 210 - tick / 2, 115 + (tick % 7) * 3, -53 + tick / 4});
}

void drawBlended(sf::RenderWindow& window, const sf::Sprite& picture, const sf::Text& readout, const sf::Text& units) {
    window.clear(sf::Color::Black);
    window.draw(picture);
    window.draw(readout);
    window.draw(units);
    window.display();
}

void drawnFrame(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (DISPLAY)");
        return;
    }
    const std::filesystem::path assets = chooseAssetFolder(installedAssetFolder());
    sf::RenderWindow window;
    sfml_compat::openWindow(window, 829, 603, 32, "draw benchmark");
    sf::Texture pictureTexture;
    sf::Font readoutFont;
    sf::Font unitFont;
    if (!pictureTexture.loadFromFile(assetPath(assets, "medias/base_white.png")) ||
        !sfml_compat::openFont(readoutFont, assetPath(assets, "fonts/7segment.ttf")) ||
        !sfml_compat::openFont(unitFont, assetPath(assets, "fonts/DejaVuSansMono.ttf"))) {
        state.SkipWithError("the pictures and fonts were not found: run from the project's root");
        return;
    }
    const sf::Sprite picture(pictureTexture);
    sf::Text readout = sfml_compat::makeText(readoutFont);
    readout.setCharacterSize(70);
    readout.setPosition({190.f, 90.f});
    readout.setString(" 0.53\n 2.10\n-1.15\n199.99");
    sf::Text units = sfml_compat::makeText(unitFont);
    units.setCharacterSize(63);
    units.setPosition({480.f, 95.f});
    units.setString("V\r\nV\r\nV\r\nV");
    const GlassModes modes;       // live and absolute
    const ChannelLimits limits;  // none
    const ReadoutView readoutView(readout, units, modes, unitFont);
    TrendHistory history(trendChartColumns);
    TrendView trendView(history, unitFont, modes, limits, [] { return benchmarkNow; });
    const int kind = static_cast<int>(state.range(0));
    if (kind < 4)
        for (int longer = 0; longer < 3; ++longer) trendView.stepDown();  // the 1 h window
    if (kind == 2 || kind == 3) fillHour(history);
    if (kind >= 5) fillTenSeconds(history);
    if (kind == 3) {
        trendView.toggleLanes();
        trendView.pointAt(sf::Vector2f{450.f, 200.f});
    }
    const bool trendShown = kind == 2 || kind == 3 || kind >= 5;
    const GlassView& shown = trendShown ? static_cast<const GlassView&>(trendView) : readoutView;
    sf::Sprite glassBackground(pictureTexture, sfml_compat::makeIntRect({glassAreaLeft, glassAreaTop},
                                                                        {glassAreaWidth, glassAreaHeight}));
    glassBackground.setPosition({float(glassAreaLeft), float(glassAreaTop)});
    const PanelDrawables scene{picture, picture, picture, units, shown, nullptr, &glassBackground};
    if (kind >= 4) drawPanel(window, scene, true, true);  // the whole picture under the glass

    for (auto _ : state) {
        if (kind == 0) drawBlended(window, picture, readout, units);
        else if (kind >= 4) {
            if (kind == 6) static_cast<void>(shown.drawInnerPart(window, pictureTexture));
            else drawGlassArea(window, scene);
            static_cast<void>(window.setActive(true));
            glFinish();
        } else drawPanel(window, scene, true, true);
    }
    static const char* const labels[] = {"blended", "copied", "trend", "lanes", "glassArea/readout", "glassArea/trend",
                                          "innerPart/trend"};
    state.SetLabel(labels[kind]);
    // Resident memory after the run: the trend's against the readout's is what its history costs.
    state.counters["rss_MiB"] = residentMiB();
}

}  // namespace

BENCHMARK(drawnFrame)->DenseRange(0, 6)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
