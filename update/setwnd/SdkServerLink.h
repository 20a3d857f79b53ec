#pragma once
// What the settings window's "other lighting programs" row reaches of the program. The main window
// installs it once; without it the row stays hidden.
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Ports a user's program may listen on.
inline constexpr int kLowestServerPort = 1024;
inline constexpr int kHighestServerPort = 65535;

// A port as the user typed it or gave it on the command line ("6742"); nothing for anything else.
inline std::optional<uint16_t> ParseServerPort(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < kLowestServerPort || value > kHighestServerPort)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

struct SdkServerLink {
    // The server runs now, and on which port (or the stored one while it does not run).
    std::function<bool()> enabled;
    std::function<uint16_t()> port;
    // The language key of why the server did not start last time ("" when it did or was off).
    std::function<std::string()> lastError;
    // Turns the server on at the port, or off, and stores the choice. On failure the server stays
    // off and errorKey names the language text that says why.
    std::function<bool(bool on, uint16_t port, std::string& errorKey)> apply;
};

void SetSdkServerLink(SdkServerLink link);
const SdkServerLink& GetSdkServerLink();
