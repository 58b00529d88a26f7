// The servers one test binary shares across its tests, started and stopped by PID.
#include "test_servers.h"

#include <allegro.h>

#include <stdexcept>

namespace harness {

namespace {
test_servers *registered = nullptr;
}

void test_servers::SetUp()
{
   try {
      x_ = std::make_unique<x_server>();
      if (with_sound_ == with_sound::yes)
         sound_ = std::make_unique<sound_server>();
   } catch (const std::exception &e) {
      // A failed start becomes a fatal gtest failure instead of an escaping exception.
      FAIL() << "cannot start the test servers: " << e.what();
   }
}

void test_servers::TearDown()
{
   // Allegro must close while the servers it may be connected to still run. system_driver is null
   // unless Allegro is installed, so tests that never started it skip this.
   if (system_driver)
      allegro_exit();
   sound_.reset();
   x_.reset();
}

x_server &test_servers::x()
{
   if (!x_)
      throw std::runtime_error("test_servers: no X server (not set up)");
   return *x_;
}

sound_server &test_servers::sound()
{
   if (!sound_)
      throw std::runtime_error("test_servers: no sound server");
   return *sound_;
}

test_servers *register_test_servers(with_sound sound)
{
   // The first call decides whether there is sound: later calls return the same object and ignore
   // their argument.
   if (!registered) {
      registered = new test_servers(sound);
      ::testing::AddGlobalTestEnvironment(registered);  // gtest owns it
   }
   return registered;
}

test_servers &servers()
{
   if (!registered)
      throw std::runtime_error("no test_servers registered");
   return *registered;
}

}  // namespace harness
