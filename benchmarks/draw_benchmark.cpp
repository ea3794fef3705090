// What one drawn frame of the connected panel costs: the panel picture, a full readout and the
// units, shown on a real window of the X display (DISPLAY). The time counted is the whole
// process's CPU time, since a software renderer draws on threads of its own.
//   drawnFrame/copied   the frame as the panel draws it: the opaque picture copied
//   drawnFrame/blended  the same frame with the picture blended over the cleared window
// Run from the project's root (it reads medias/ and fonts/):
//   build/benchmarks/tqr350_draw_benchmark
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "asset_location.hpp"
#include "draw_pass.hpp"
#include "sfml_compat.hpp"

namespace {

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
    const PanelDrawables scene{picture, picture, picture, units, readout, units};

    const bool copied = state.range(0) == 1;
    for (auto _ : state) {
        if (copied) drawPanel(window, scene, true, true);
        else drawBlended(window, picture, readout, units);
    }
    state.SetLabel(copied ? "copied" : "blended");
}

}  // namespace

BENCHMARK(drawnFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
