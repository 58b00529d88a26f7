// A reader for callgrind's output format: names may be compressed to "(id)" after their first
// use, and the cost line after "calls=" is the calls' inclusive cost, not the caller's own.
#include "callgrind.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

// "(12) name" defines id 12, "(12)" refers to it, a plain "name" is used as it is.
std::string function_name(const std::string &text, std::map<std::string, std::string> &names)
{
   if (text.empty() || text[0] != '(')
      return text;
   const size_t close = text.find(')');
   const std::string id = text.substr(0, close + 1);
   if (close + 1 < text.size())
      names[id] = text.substr(text.find_first_not_of(' ', close + 1));
   return names[id];
}

bool is_cost_line(const std::string &line)
{
   return !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                            line[0] == '-' || line[0] == '*');
}

}  // namespace

std::map<std::string, function_cost> read_callgrind(const std::string &path)
{
   std::ifstream in(path);
   if (!in)
      throw std::runtime_error("cannot read the profile " + path);
   std::map<std::string, function_cost> functions;
   std::map<std::string, std::string> names;
   std::string function, callee;
   bool next_is_call = false;
   unsigned long long calls = 0;
   for (std::string line; std::getline(in, line);) {
      if (line.rfind("events:", 0) == 0) {
         if (line.find("Ir") != 8)
            throw std::runtime_error("the profile does not count instructions first: " + line);
      } else if (line.rfind("fn=", 0) == 0) {
         function = function_name(line.substr(3), names);
      } else if (line.rfind("cfn=", 0) == 0) {
         callee = function_name(line.substr(4), names);
      } else if (line.rfind("calls=", 0) == 0) {
         calls = std::stoull(line.substr(6));
         next_is_call = true;
      } else if (is_cost_line(line)) {
         std::istringstream fields(line);
         std::string position;
         unsigned long long instructions = 0;
         fields >> position >> instructions;
         if (next_is_call) {
            call_cost &c = functions[function].callees[callee];
            c.calls += calls;
            c.instructions += instructions;
            next_is_call = false;
         } else {
            functions[function].own_instructions += instructions;
         }
      }
   }
   return functions;
}

}  // namespace bench
