/*
 * Exposes integer variables as spin options and copies the option values back when one of them
 * changes. Registering a TunableInt adds an option whose change action runs tuning_option_changed,
 * which walks the registry and lets each entry read itself back. A TunableInt does nothing in
 * either direction while tuning_options is null, so that pointer has to be set before entries
 * register.
 */
#include "kelno/engine/tuning.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "kelno/search/options.h"

namespace kelno {

OptionsMap* tuning_options = nullptr;
const Option* last_tuning_option = nullptr;
bool update_on_last_only = false;

std::vector<std::unique_ptr<TunableEntry>>& tuning_registry() {
    static std::vector<std::unique_ptr<TunableEntry>> registry;
    return registry;
}

std::map<std::string, int>& tuned_values() {
    static std::map<std::string, int> values;
    return values;
}

void add_tuning_option(OptionsMap& options, const std::string& name, int value, const ValueRange& range) {
    if (range.of(value).first == range.of(value).second) return;
    if (const auto found = tuned_values().find(name); found != tuned_values().end()) value = found->second;
    // The range is asked again because a tuned value may have replaced the original. If its
    // function gives (0, 2v), a value of 50 replaced by 80 gets bounds 0 and 160, and the printed
    // step is 160 / 20 = 8.
    const auto [lowest, highest] = range.of(value);
    options.add_option(name,
                       Option(value, lowest, highest, [](const Option& o) -> std::optional<std::string> {
                           tuning_option_changed(o);
                           return std::nullopt;
                       }));
    last_tuning_option = &options.lookup(name);
    std::cout << name << "," << value << "," << lowest << "," << highest << ","
              << double(highest - lowest) / 20 << ",0.0020" << std::endl;
}

void TunableInt::register_option() {
    if (tuning_options != nullptr) add_tuning_option(*tuning_options, name_, *variable_, range_);
}

void TunableInt::read_back() {
    if (tuning_options != nullptr && tuning_options->has_option(name_))
        *variable_ = tuning_options->lookup(name_).as_int();
}

void tuning_option_changed(const Option& option) {
    // Compared by address, so a batch of changes is read back once, when the option added last
    // changes.
    if (update_on_last_only && &option != last_tuning_option) return;
    for (const auto& entry : tuning_registry()) entry->read_back();
}

std::string next_tuning_name(std::string& names, bool pop) {
    std::string name;
    std::string rest = names;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string piece = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        // Without pop the caller's list stays untouched, so the next call returns the same name.
        if (pop) names = rest;
        std::istringstream words(piece);
        std::string word;
        words >> word;
        name += word;
        if (std::count(name.begin(), name.end(), '(') == std::count(name.begin(), name.end(), ')'))
            return name;
        // An unbalanced name at the end of the list is returned as it is rather than
        // looked for forever.
        if (comma == std::string::npos) return name;
    }
}

}  // namespace kelno
