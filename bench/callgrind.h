// Reading a callgrind profile: each function's own instruction count and, per callee, the
// number of calls and the instructions they took.
#pragma once

#include <map>
#include <string>

namespace bench {

struct call_cost {
   unsigned long long calls = 0;
   unsigned long long instructions = 0;  // inclusive
};

struct function_cost {
   unsigned long long own_instructions = 0;
   std::map<std::string, call_cost> callees;
};

// Functions by name, summed over every place the profile lists them. Throws if the file cannot
// be read or counts something other than instructions first.
std::map<std::string, function_cost> read_callgrind(const std::string &path);

}  // namespace bench
