// The tuning registry: internal integer parameters exposed as spin options for tuning
// runs, each printed as one line. No build of this program registers a parameter, so the
// registry stays empty; the operations are here for builds that do.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelno {

class Option;
class OptionsMap;

struct ValueRange {
    using RangeFunction = std::function<std::pair<int, int>(int)>;
    RangeFunction function;           // may be empty
    std::pair<int, int> fixed{0, 0};  // used when the function is empty

    std::pair<int, int> of(int v) const { return function ? function(v) : fixed; }
};

class TunableEntry {
  public:
    virtual ~TunableEntry() = default;
    virtual void register_option() = 0;
    virtual void read_back() = 0;
};

class TunableInt final : public TunableEntry {
  public:
    TunableInt(std::string name, int* variable, ValueRange range)
        : name_(std::move(name)), variable_(variable), range_(std::move(range)) {}
    void register_option() override;
    void read_back() override;

  private:
    std::string name_;
    int* variable_;
    ValueRange range_;
};

class TunableHook final : public TunableEntry {
  public:
    TunableHook(std::string name, std::function<void()> function)
        : name_(std::move(name)), function_(std::move(function)) {}
    void register_option() override {}
    void read_back() override { function_(); }

  private:
    std::string name_;
    std::function<void()> function_;
};

// The entries in the order they were added; made empty on first use.
std::vector<std::unique_ptr<TunableEntry>>& tuning_registry();

// Values that replace a parameter's own value when its option is made.
std::map<std::string, int>& tuned_values();

// The map that receives the tuning options (none unless a build sets one).
extern OptionsMap* tuning_options;
extern const Option* last_tuning_option;
extern bool update_on_last_only;

// Adds one spin option for a parameter and prints "name,v,lowest,highest,step,0.0020";
// nothing when the range's bounds are equal.
void add_tuning_option(OptionsMap& options, const std::string& name, int value, const ValueRange& range);

// The change action of every tuning option: reads every entry back (only for the last
// option added when update_on_last_only is set). Returns no message.
void tuning_option_changed(const Option& option);

// The next name of a comma-separated list; commas inside parentheses do not split.
std::string next_tuning_name(std::string& names, bool pop);

}  // namespace kelno
