#pragma once
// The name of a key or button assignment: what a key cap, a tool tip or a button list shows.
#include <span>
#include <string>
#include <vector>

#include "engines/device/KeyCodeTables.h"

// Shown for an assignment of an unknown type; a fixed text, not a language key.
inline constexpr const char* kAssignmentOffText = "关闭";

// The first row of the table that matches the code in the parts asked for, or null.
const char* FindCodeName(std::span<const KeyCodeName> table, const KeyAssignment& code, bool typeToo, bool p1Too,
                         bool p2Too);

// The language key naming the assignment, or the text itself for a macro (its name) and an unknown
// type (kAssignmentOffText); empty when the assignment has no name of its own.
std::string AssignmentNameKey(const KeyAssignment& code, const std::vector<std::string>& macroNames);

// Whether the name above is shown as it stands rather than looked up in the language.
bool AssignmentNameIsText(const KeyAssignment& code, const std::string& name);
