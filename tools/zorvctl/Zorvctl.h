#pragma once
// The zorvctl command line: parses the arguments, runs the command against the manager and
// returns the exit status (0 done, 1 refused or failed, 2 bad usage, 3 no manager).
#include <ostream>
#include <string>
#include <vector>

int RunZorvctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
