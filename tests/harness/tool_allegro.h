// Allegro in the test's own process: the one way the harness and the tests start it.
#pragma once

namespace harness {

// Installs Allegro without a display, at the 32-bit depth the game and the tools load pictures
// at, unless a driver is installed already (an in-process test's window keeps its own); false,
// with allegro_error set, when it cannot be installed. It stays for the process's exit to remove.
bool start_allegro();

// Removes Allegro when start_allegro installed it without a display, for a test that opens a
// real window or reads the library's own pointer next.
void leave_displayless_allegro();

}  // namespace harness
