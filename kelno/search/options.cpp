/*
 * Checks a new text against the option's kind, stores it and lets the option's action react. A
 * change runs through assign_text in that order, and the action sees the new value already in
 * place; if it refuses, the old text comes back before any message goes to the listener. That
 * message needs the owner link, which add_option sets on the map's own copy.
 */
#include "kelno/search/options.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace kelno {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

// Bytes are compared as signed char, so the order does not depend on whether plain char is signed.
// When one name is a prefix of the other, the shorter sorts first.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const signed char x = static_cast<signed char>(fold(a[i])), y = static_cast<signed char>(fold(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

Option::Option(std::string value, OptionAction action)
    : default_value_(value), current_value_(value), type_("string"), action_(std::move(action)) {}

Option::Option(const char* value, OptionAction action) : Option(std::string(value), std::move(action)) {}

Option::Option(bool value, OptionAction action)
    : default_value_(value ? "true" : "false"),
      current_value_(default_value_),
      type_("check"),
      action_(std::move(action)) {}

Option::Option(int value, int min, int max, OptionAction action)
    : default_value_(std::to_string(value)),
      current_value_(default_value_),
      type_("spin"),
      min_(min),
      max_(max),
      action_(std::move(action)) {}

// For a combo, default_value_ holds the whitespace-separated list of alternatives that assign_text
// searches.
Option::Option(std::string alternatives, std::string current, OptionAction action)
    : default_value_(std::move(alternatives)),
      current_value_(std::move(current)),
      type_("combo"),
      action_(std::move(action)) {}

Option::Option(OptionAction action) : type_("button"), action_(std::move(action)) {}

Option::Option() : type_("button") {}

Option::Option(const OptionsMap* owner) : owner_(owner) {}

Option& Option::assign_text(const std::string& value) {
    if (value.empty() && type_ != "button" && type_ != "string") return *this;
    if (type_ == "check" && value != "true" && value != "false") return *this;
    if (type_ == "spin") {
        const int v = std::stoi(value);
        if (v < min_ || v > max_) return *this;
    }
    if (type_ == "combo") {
        // In UCI, var introduces an alternative and is not itself a choice; it would match if the
        // list contains it.
        if (value == "var") return *this;
        std::istringstream words(default_value_);
        std::string word;
        bool allowed = false;
        while (words >> word)
            if (!NoCaseLess()(word, value) && !NoCaseLess()(value, word)) allowed = true;
        if (!allowed) return *this;
    }
    const std::string previous = current_value_;
    if (type_ == "string")
        current_value_ = value == "<empty>" ? std::string() : value;
    else if (type_ != "button")
        current_value_ = value;

    if (action_) {
        // The action receives a const Option, so its refusal arrives through this mutable flag,
        // cleared beforehand so that an earlier refusal cannot count.
        value_refused_ = false;
        const std::optional<std::string> message = action_(*this);
        if (value_refused_) current_value_ = previous;
        value_refused_ = false;
        if (message && owner_ && owner_->message_listener_) owner_->message_listener_(message);
    }
    return *this;
}

int Option::as_int() const {
    if (type_ == "spin") return std::stoi(current_value_);
    return current_value_ == "true" ? 1 : 0;
}

bool Option::text_equals(const std::string& text) const {
    return !NoCaseLess()(current_value_, text) && !NoCaseLess()(text, current_value_);
}

void OptionsMap::add_option(const std::string& name, const Option& option) {
    if (entries_.count(name)) {
        std::cerr << "Option \"" << name << "\" was already added!" << std::endl;
        std::exit(1);
    }
    Option copy = option;
    // The copy points back at this map, so the map must stay at its address while its options are
    // in use.
    copy.owner_ = this;
    // The size before insertion numbers the options 0, 1, 2 and so on, preserving the order of
    // adding that the name-sorted map loses.
    copy.insertion_index_ = entries_.size();
    entries_.emplace(name, std::move(copy));
}

bool OptionsMap::has_option(const std::string& name) const { return entries_.count(name) != 0; }

}  // namespace kelno
