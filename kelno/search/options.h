// The engine's named settings. Values are kept as text; each option has a kind that
// decides which texts it accepts and how the value reads back. Names compare without
// regard to letter case. The search core reads them by name; the engine shell builds the
// map and adds its UCI text handling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelno {

class Option;
class OptionsMap;

// Runs after a value was stored; may return a message for the map's listener.
using OptionAction = std::function<std::optional<std::string>(const Option&)>;
using OptionMessageListener = std::function<void(const std::optional<std::string>&)>;

// Orders names after folding A-Z onto a-z, so names differing only in case are one key.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class Option {
  public:
    Option(std::string value, OptionAction action = {});                         // "string"
    Option(const char* value, OptionAction action = {});                         // "string"
    Option(bool value, OptionAction action = {});                                // "check"
    Option(int value, int min, int max, OptionAction action = {});               // "spin"
    Option(std::string alternatives, std::string current, OptionAction action);  // "combo"
    explicit Option(OptionAction action);                                        // "button"
    Option();                                                                    // "button" without action
    explicit Option(const OptionsMap* owner);                                    // empty kind

    // The only way a value changes; refused values are ignored silently. A "spin" text
    // that is no integer raises std::invalid_argument (std::out_of_range beyond 32 bits).
    // An action that cannot carry out the new value calls refuse_value(): the option then
    // keeps its previous value (the action says why in its message).
    Option& assign_text(const std::string& value);
    void refuse_value() const { value_refused_ = true; }

    int as_int() const;
    std::string as_text() const { return current_value_; }
    bool text_equals(const std::string& text) const;

    const std::string& default_value() const { return default_value_; }
    const std::string& type() const { return type_; }
    int min() const { return min_; }
    int max() const { return max_; }
    std::size_t insertion_index() const { return insertion_index_; }

  private:
    friend class OptionsMap;

    std::string default_value_;
    std::string current_value_;
    std::string type_;
    int min_ = 0;
    int max_ = 0;
    std::size_t insertion_index_ = 0;
    OptionAction action_;
    const OptionsMap* owner_ = nullptr;
    mutable bool value_refused_ = false;  // set by the action under way
};

class OptionsMap {
  public:
    // Adds a copy of the option; a name already present (ignoring case) ends the process
    // after a line on the error stream.
    void add_option(const std::string& name, const Option& option);
    bool has_option(const std::string& name) const;
    // The name must exist (every caller uses a name the engine added).
    const Option& lookup(const std::string& name) const { return entries_.at(name); }
    Option& lookup_for_change(const std::string& name) { return entries_.at(name); }
    void set_message_listener(OptionMessageListener listener) { message_listener_ = std::move(listener); }
    const std::map<std::string, Option, NoCaseLess>& entries() const { return entries_; }

  private:
    friend class Option;

    std::map<std::string, Option, NoCaseLess> entries_;
    OptionMessageListener message_listener_;
};

}  // namespace kelno
