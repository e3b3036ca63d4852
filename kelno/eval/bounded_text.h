// A text of at most 256 characters stored inline, so that a network stays plain data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace Kelno::Eval::NNUE {

struct BoundedText {
    static constexpr std::uint32_t capacity = 256;

    std::uint32_t length = 0;
    char text[capacity] = {};

    // Refuses (and leaves the text unchanged) when the value does not fit.
    bool assign(std::string_view value) {
        if (value.size() > capacity) return false;
        std::memset(text, 0, sizeof text);
        std::memcpy(text, value.data(), value.size());
        length = static_cast<std::uint32_t>(value.size());
        return true;
    }
    std::string_view view() const { return std::string_view(text, length); }
    bool operator==(std::string_view other) const { return view() == other; }
};

struct NetworkFileInfo {
    BoundedText default_name;
    BoundedText current_name;
    BoundedText description;

    static NetworkFileInfo with_default_name(std::string_view name) {
        NetworkFileInfo info;
        info.default_name.assign(name);
        info.current_name.assign("None");
        return info;
    }
};

}  // namespace Kelno::Eval::NNUE
