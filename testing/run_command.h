// Runs a program and collects what it printed, for tests that check files
// through the mdbtools command-line tools.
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

// Runs argv[0] (searched on PATH) with the arguments, without a shell, and
// waits for it. Never throws.
CommandResult RunCommand(const std::vector<std::string>& argv);

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_RUN_COMMAND_H_
