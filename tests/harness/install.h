// The built game installed under a prefix by `cmake --install`, as a packager or a player does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace harness {

// A value from the build's CMakeCache.txt, such as the cmake that configured it; empty if none.
std::string cache_value(const std::string &name);

// Runs a program to its end (killed after `timeout_s`); standard error comes back with standard
// output.
run_result run_merged(const std::vector<std::string> &argv,
                      const std::map<std::string, std::string> &env = {},
                      const std::string &working_dir = "",
                      const std::vector<std::string> &unset_env = {}, double timeout_s = 120.0);

// `cmake --install` of the build under `prefix`, staged below `destdir` unless it is empty.
run_result install_build(const std::string &prefix, const std::string &destdir = "");

}  // namespace harness
