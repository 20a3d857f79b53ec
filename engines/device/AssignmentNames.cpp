/*
 * Names a three-byte key assignment (type, p1, p2) by switching on the type byte. Each type picks
 * a code table and which bytes must match, then returns the row's language key. Macro types take
 * their name from the caller's list by index, and unknown types get kAssignmentOffText.
 * AssignmentNameIsText tells callers which results to show as they stand.
 */
#include "engines/device/AssignmentNames.h"

namespace {

constexpr char kUnnamed[] = "";

bool IsMacro(const KeyAssignment& code) { return code[0] == 0x70 || code[0] == 0x71; }

}  // namespace

// The first matching row wins, so the order of the table decides between rows. With all three
// flags false, the first row is returned.
const char* FindCodeName(std::span<const KeyCodeName> table, const KeyAssignment& code, bool typeToo, bool p1Too,
                         bool p2Too) {
    for (const KeyCodeName& row : table) {
        if ((!typeToo || row.code[0] == code[0]) && (!p1Too || row.code[1] == code[1]) &&
            (!p2Too || row.code[2] == code[2]))
            return row.textKey;
    }
    return nullptr;
}

std::string AssignmentNameKey(const KeyAssignment& code, const std::vector<std::string>& macroNames) {
    const uint8_t type = code[0];
    // A null table result becomes the empty name.
    auto name = [](const char* key) { return std::string(key ? key : kUnnamed); };
    switch (type) {
    case 0x00:
    case 0x20: {
        // The table's type byte is not compared here, so a row of either keyboard type can match.
        if (const char* key = FindCodeName(kKeyboardCodeTable, code, false, true, true)) return key;
        if (code[1] == 0 && code[2] == 0) return "close_text";
        std::string joined;
        // A combination: the modifier rows whose bit is set, then the key row of the usage. Plain
        // keys all carry p1 0, so matching p1 alone would name every one of them.
        for (const KeyCodeName& row : kKeyboardCodeTable) {
            if (row.code[0] != type) continue;
            // Every modifier bit in the row's p1 must be set in code[1]. Names are joined with "+"
            // in table order.
            const bool modifier = row.code[1] != 0 && row.code[2] == 0 && (code[1] & row.code[1]) == row.code[1];
            const bool key = row.code[1] == 0 && code[2] != 0 && row.code[2] == code[2];
            if (modifier || key) {
                if (!joined.empty()) joined += "+";
                joined += row.textKey;
            }
        }
        // Empty when no modifier or key row matched.
        return joined;
    }
    case 0x10: return name(FindCodeName(kMouseCodeTable, code, false, true, false));
    // The high bit of p2 picks the direction.
    case 0x11: return (code[2] & 0x80) ? "mouse_key_right_Swing" : "mouse_key_left_Swing";
    case 0x12: return (code[2] & 0x80) ? "mouse_key_down_Swing" : "mouse_key_up_Swing";
    case 0x13: return name(FindCodeName(kDpiCodeTable, code, false, true, false));
    case 0x14: return "mouse_key_fire_key";
    case 0x16: return name(FindCodeName(kDisplayCodeTable, code, true, false, false));
    case 0x23: return name(FindCodeName(kDisplayCodeTable, code, true, true, true));
    case 0x22: return name(FindCodeName(kShortcutCodeTable, code, false, true, true));
    case 0x30: return name(FindCodeName(kMediaCodeTable, code, false, true, true));
    case 0x40: return name(FindCodeName(kSystemCodeTable, code, false, true, true));
    case 0x70:
    // An index past the end of macroNames gives an empty name.
    case 0x71: return code[1] < macroNames.size() ? macroNames[code[1]] : kUnnamed;
    case 0xA0:
    case 0xD0:
        // A display row matching type and p1 is tried first, then a keyboard row matching all
        // three bytes.
        if (const char* key = FindCodeName(kDisplayCodeTable, code, true, true, false)) return key;
        return name(FindCodeName(kKeyboardCodeTable, code, true, true, true));
    // These known types are left empty on purpose, unlike unknown types.
    case 0x15: case 0x21: case 0x50: case 0x60: case 0xB0: case 0xC0: return kUnnamed;
    default: return kAssignmentOffText;
    }
}

bool AssignmentNameIsText(const KeyAssignment& code, const std::string& name) {
    // Macro names and kAssignmentOffText are shown as they stand; every other result is a language
    // key.
    return IsMacro(code) || name == kAssignmentOffText;
}
