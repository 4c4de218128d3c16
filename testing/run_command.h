// Runs a program and collects what it printed, for tests that check files and
// libraries through command-line tools (mdbtools, isql, nm, a script).
#ifndef HERBAL_TESTING_RUN_COMMAND_H_
#define HERBAL_TESTING_RUN_COMMAND_H_

#include <string>
#include <vector>

namespace herbal::testing {

struct CommandResult {
  int exit_code = -1;  // -1 when the program could not be started or was killed
  std::string out;
  std::string err;
};

struct CommandOptions {
  std::string input;                     // the program's standard input, whole
  std::vector<std::string> environment;  // "NAME=value" entries set on top of ours
};

// Runs argv[0] (searched on PATH) with the arguments, without a shell, with
// `options.input` as its standard input and this process's environment plus
// `options.environment`, and waits for it. Never throws.
CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options = {});

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_RUN_COMMAND_H_
