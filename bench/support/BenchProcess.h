#pragma once
// Starting the programs a whole-program benchmark measures, and waiting on what they do.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// The program (a path, or a name looked up on PATH) with stdout and stderr into output; -1 when it
// cannot be started.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks every pollUs until the condition holds or the time is up; its last answer.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs, int pollUs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(pollUs));
    }
    return condition();
}

}  // namespace bench
