// The help screen's Escape, in this process's own game window: it takes exactly one key, the
// oldest, from the keyboard buffer.
#include <allegro.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "harness.h"
#include "menus.h"

STEADYHAND_TEST_SERVERS(harness::with_sound::no);

namespace {

class HelpKeys : public ::testing::Test {
  protected:
   static void SetUpTestSuite() { ASSERT_TRUE(harness::open_game_window()); }

   void SetUp() override
   {
      ASSERT_TRUE(x.wait_for_window());
      ASSERT_TRUE(x.wait_for_pointer_still());
      x.move(100, 100);  // keys go to the window under the pointer
      ASSERT_EQ(chdir(GAME_DIR), 0);
      clear_keybuf();
   }

   harness::x_client x;
};

TEST_F(HelpKeys, EscapeTakesTheOldestKey)
{
   struct key_case {
      const char *name;
      bool letter_typed_first;
      bool escape_left_in_buffer;
   };
   const key_case cases[] = {
      {"only Escape: it is the key taken", false, false},
      {"a letter typed earlier is taken instead", true, true},
   };
   for (const key_case &c : cases) {
      SCOPED_TRACE(c.name);
      clear_keybuf();
      if (c.letter_typed_first) {
         x.tap_key(XK_a);
         ASSERT_TRUE(harness::wait_until([] { return keypressed() != 0; }, 2.0));
      }
      x.key_down(XK_Escape);
      help();
      x.key_up(XK_Escape);
      ASSERT_TRUE(harness::wait_until([] { return !key[KEY_ESC]; }, 2.0));
      const bool key_left = keypressed();
      EXPECT_EQ(key_left, c.escape_left_in_buffer);
      if (key_left) {
         EXPECT_EQ(readkey() >> 8, KEY_ESC);
         EXPECT_FALSE(keypressed()) << "more than one key left after the help screen";
      }
   }
}

}  // namespace
