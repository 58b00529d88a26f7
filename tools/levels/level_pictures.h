// Drawing a generated level with the level painter, in one of the packs' themes.
#pragma once

#include <cstdint>
#include <string>

#include "drawing_kit.h"
#include "level_routes.h"

namespace generator {

// The picture of level `number` (1 .. 4) of a pack; `tag` ends its caption (which pack it is),
// and `seed` varies its background.
art::image draw_level(int number, const route &way, const grade &g, std::uint32_t seed,
                      const std::string &tag);

// The level's theme name, as its caption gives it.
const char *theme_name(int number);

}  // namespace generator
