/*
 * Runs zorvctl on the arguments after the program name, returning its status.
 */
#include <iostream>

#include "tools/zorvctl/Zorvctl.h"

int main(int argc, char** argv) { return RunZorvctl(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr); }
