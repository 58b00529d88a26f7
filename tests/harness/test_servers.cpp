// The servers one test binary shares across its tests, started and stopped by PID.
#include "test_servers.h"

#include <allegro.h>

#include <stdexcept>

namespace harness {

namespace {
TestServers *registered = nullptr;
}

void TestServers::SetUp()
{
   try {
      x_ = std::make_unique<XServer>();
      if (with_sound_ == WithSound::yes)
         sound_ = std::make_unique<SoundServer>();
   } catch (const std::exception &e) {
      FAIL() << "cannot start the test servers: " << e.what();
   }
}

void TestServers::TearDown()
{
   if (system_driver)
      allegro_exit();
   sound_.reset();
   x_.reset();
}

XServer &TestServers::x()
{
   if (!x_)
      throw std::runtime_error("TestServers: no X server (not set up)");
   return *x_;
}

SoundServer &TestServers::sound()
{
   if (!sound_)
      throw std::runtime_error("TestServers: no sound server");
   return *sound_;
}

TestServers *register_test_servers(WithSound with_sound)
{
   if (!registered) {
      registered = new TestServers(with_sound);
      ::testing::AddGlobalTestEnvironment(registered);  // gtest owns it
   }
   return registered;
}

TestServers &servers()
{
   if (!registered)
      throw std::runtime_error("no TestServers registered");
   return *registered;
}

}  // namespace harness
