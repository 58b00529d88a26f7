// Allegro in the test's own process, for the tests of the tools and the game's file checks.
#pragma once

namespace harness {

// Installs Allegro without a display once for the whole process, at the 32-bit depth the game
// and the tools load pictures at; false, with allegro_error set, when it cannot be installed.
bool start_allegro();

}  // namespace harness
