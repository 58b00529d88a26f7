// One X server (and optionally one sound server) for all the tests of a test binary, as a
// gtest global Environment. In a test file (the binaries link gtest_main):
//
//   STEADYHAND_TEST_SERVERS(harness::with_sound::yes);
//
// Then, in tests: harness::servers().x().display(), harness::servers().sound().sink(), ...
// Environment SetUp starts Xvfb (DISPLAY set) and pulseaudio (HOME, XDG_RUNTIME_DIR,
// PULSE_SERVER set) before the first test; TearDown first calls allegro_exit() if an
// in-process Allegro is still installed (it must close its X connection and sound device
// while the servers live: an Xlib connection whose server dies makes Xlib exit the process),
// then stops the servers. Each test binary has its own servers, so binaries run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sound_session.h"
#include "x_session.h"

namespace harness {

enum class with_sound { no, yes };

class test_servers : public ::testing::Environment {
  public:
   explicit test_servers(with_sound sound) : with_sound_(sound) {}
   void SetUp() override;
   void TearDown() override;

   bool has_sound() const { return sound_ != nullptr; }
   x_server &x();          // throws if not started
   sound_server &sound();  // throws if not started (or registered with_sound::no)

  private:
   with_sound with_sound_;
   std::unique_ptr<x_server> x_;
   std::unique_ptr<sound_server> sound_;
};

// Registers the environment (call before RUN_ALL_TESTS, e.g. from a static initialiser, which
// is what STEADYHAND_TEST_SERVERS does). Registering twice returns the first one.
test_servers *register_test_servers(with_sound sound = with_sound::yes);
// The registered environment; throws if none.
test_servers &servers();

}  // namespace harness

#define STEADYHAND_TEST_SERVERS(sound)                                                             \
   static ::harness::test_servers *const steadyhand_test_servers_ [[maybe_unused]] =               \
      ::harness::register_test_servers(sound)
