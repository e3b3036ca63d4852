/*
 * Turns "setoption" text into option changes and lists the options for the UCI answer. Both
 * directions work on the caller's OptionsMap; the only other output is the console line for an
 * unknown name.
 */
#include "kelno/engine/option_text.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kelno/engine/console.h"

namespace kelno {

void apply_setoption(OptionsMap& options, std::istream& in) {
    std::string word;
    in >> word;  // normally "name"; discarded whatever it is

    std::string name;
    // The first word "value" ends the name, so "name Clear Hash" gives "Clear Hash" and an empty
    // value. A later "value" is kept as part of the value itself.
    while (in >> word && word != "value") {
        if (!name.empty()) name += ' ';
        name += word;
    }

    std::string value;
    while (in >> word) {
        if (!value.empty()) value += ' ';
        value += word;
    }

    if (options.has_option(name)) {
        options.lookup_for_change(name).assign_text(value);
        return;
    }
    const std::string line = "No such option: " + name;
    console_write_line(line.data(), line.size());
}

void apply_setoption_text(OptionsMap& options, const std::string& command) {
    std::istringstream in(command);
    apply_setoption(options, in);
}

std::ostream& write_declarations(const OptionsMap& options, std::ostream& out) {
    // The map iterates in its own order, so each option goes to the slot of its insertion index;
    // slots left unfilled stay null and are skipped below.
    std::vector<std::pair<const std::string*, const Option*>> ordered(options.entries().size());
    for (const auto& [name, option] : options.entries())
        if (option.insertion_index() < ordered.size()) ordered[option.insertion_index()] = {&name, &option};
    for (const auto& [name, option] : ordered) {
        if (option == nullptr) continue;
        out << "\noption name " << *name << " type " << option->type();
        // Kinds not named here, such as buttons, get no default.
        if (option->type() == "check" || option->type() == "combo")
            out << " default " << option->default_value();
        else if (option->type() == "string")
            out << " default " << (option->default_value().empty() ? "<empty>" : option->default_value());
        else if (option->type() == "spin")
            out << " default " << std::stoi(option->default_value()) << " min " << option->min() << " max "
                << option->max();
    }
    return out;
}

}  // namespace kelno
