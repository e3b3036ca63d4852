// Shape checks for journal texts: a tiny pattern matcher, where '9' stands for a decimal
// digit, 'X' for an upper-case hexadecimal digit, and every other character for itself.
#pragma once

#include <cstring>
#include <string>

namespace text_shape {

inline bool matches(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char t = text[i], s = shape[i];
        if (s == '9') {
            if (t < '0' || t > '9') return false;
        } else if (s == 'X') {
            if (!((t >= '0' && t <= '9') || (t >= 'A' && t <= 'F'))) return false;
        } else if (t != s) {
            return false;
        }
    }
    return true;
}

// "HH:MM:SS " at the start of a journal line.
inline bool has_time_stamp(const std::string& line) {
    return line.size() >= 9 && matches(line.substr(0, 9), "99:99:99 ") && line.substr(0, 2) < "24" &&
           line.substr(3, 2) < "60" && line.substr(6, 2) <= "60";
}

}  // namespace text_shape
