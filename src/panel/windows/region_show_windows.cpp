// Windows' OpenGL has no copy of a part of the back buffer: every frame is drawn whole.
#include "panel/region_show.hpp"

RegionShow::RegionShow(sf::RenderWindow&) {}

void RegionShow::show(sf::RenderWindow&, const PixelRect&) const {}
