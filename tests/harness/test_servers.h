// One X server (and optionally one sound server) for all the tests of a test binary, as a
// gtest global Environment. In a test file (the binaries link gtest_main):
//
//   STEADYHAND_TEST_SERVERS(harness::WithSound::yes);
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

enum class WithSound { no, yes };

class TestServers : public ::testing::Environment {
  public:
   explicit TestServers(WithSound with_sound) : with_sound_(with_sound) {}
   void SetUp() override;
   void TearDown() override;

   bool has_sound() const { return sound_ != nullptr; }
   XServer &x();          // throws if not started
   SoundServer &sound();  // throws if not started (or registered WithSound::no)

  private:
   WithSound with_sound_;
   std::unique_ptr<XServer> x_;
   std::unique_ptr<SoundServer> sound_;
};

// Registers the environment (call before RUN_ALL_TESTS, e.g. from a static initialiser, which
// is what STEADYHAND_TEST_SERVERS does). Registering twice returns the first one.
TestServers *register_test_servers(WithSound with_sound = WithSound::yes);
// The registered environment; throws if none.
TestServers &servers();

}  // namespace harness

#define STEADYHAND_TEST_SERVERS(with_sound)                                                        \
   static ::harness::TestServers *const steadyhand_test_servers_ [[maybe_unused]] =                \
      ::harness::register_test_servers(with_sound)
