#pragma once
// The outcome of one API request: done (with a value for the caller) or a named error with an
// English message.
#include <string>
#include <utility>

struct ApiResult {
    const char* error = nullptr;  // null when done
    std::string text;             // the value when done, the message otherwise

    static ApiResult Done(std::string value = {}) { return {nullptr, std::move(value)}; }
    static ApiResult Fail(const char* error, std::string message) { return {error, std::move(message)}; }
    bool ok() const { return error == nullptr; }
};
