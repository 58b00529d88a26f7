// The picture tools draw only with the DejaVu faces they name: with the fonts' folder hidden, in
// a mount namespace of the test's own, they stop with one line rather than draw with whatever
// face the system would give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string tools = GAME_DIR "/../tools/";
const std::string fonts = "/usr/share/fonts/truetype/dejavu";

TEST(MissingFont, PictureToolsStopWithOneLine)
{
   struct tool_case {
      std::string tool;
      std::vector<std::string> options;
   };
   const tool_case cases[] = {
      {"steadyhand-assets", {}},
      {"steadyhand-levels", {"--seed", "1"}},
   };
   for (const tool_case &c : cases) {
      SCOPED_TRACE(c.tool);
      const harness::temp_folder out("steadyhand-missing-font");
      harness::spawn_options hidden;
      // An empty folder mounted over the fonts' one, seen by the tool alone.
      hidden.argv = {"unshare",
                     "--mount",
                     "--propagation",
                     "private",
                     "sh",
                     "-c",
                     "mount -t tmpfs none " + fonts + " || exit 77; exec \"$0\" \"$@\" 2>&1",
                     tools + c.tool};
      hidden.argv.insert(hidden.argv.end(), c.options.begin(), c.options.end());
      hidden.argv.push_back(out.path());
      hidden.stderr_fd = harness::spawn_options::dev_null;
      const harness::run_result run = harness::run_program(hidden, 60.0);
      if (run.status.exited && (run.status.code == 77 || run.out.empty()))
         GTEST_SKIP() << "no mount namespace here to hide the fonts in";
      EXPECT_EQ(run.status.describe(), "exit code 1");
      EXPECT_EQ(run.out, c.tool + ": cannot read " + fonts +
                            "/DejaVuSans.ttf (package fonts-dejavu-core)\n");
      EXPECT_FALSE(fs::exists(out.path() + "/BITMAP") && !fs::is_empty(out.path() + "/BITMAP"))
         << "pictures drawn without their fonts";
   }
}

}  // namespace
