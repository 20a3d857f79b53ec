#pragma once
// Reading what the programs under test leave: whole text files and JSON documents.
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace desktoptest {

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Nothing for text that is not JSON.
inline std::optional<Json::Value> ParseJson(const std::string& text) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &root, &errors)) return std::nullopt;
    return root;
}

}  // namespace desktoptest
