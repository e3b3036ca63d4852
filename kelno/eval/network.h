// One integer network: its identity (names, built-in kind), its parameter arrays, and the
// operations that read, write, load, check, export and hash it. The evaluation of a position
// is declared in network_evaluation.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kelno/eval/architecture.h"
#include "kelno/eval/bounded_text.h"
#include "kelno/eval/network_parameters.h"

namespace kelno {
class Position;
}

namespace Kelno::Eval::NNUE {

class PlyAccumulators;
template <std::uint32_t L>
struct RefreshCacheEntry;
struct NetworkOutput;
struct NetworkTrace;

// Receives the texts of the network check; may be empty.
using NetworkCheckListener = std::function<void(std::string_view)>;

template <std::uint32_t L>
class Network {
  public:
    using Arch = Architecture<L>;
    static constexpr std::uint32_t width = L;

    // Parameters are left as they are (uninitialised in a fresh block) until the first load.
    Network(const NetworkFileInfo& info, BuiltinNetworkKind kind)
        : file_info(info), builtin_kind(kind), initialised(false), threat_weights_zero(false) {}

    // The network file format.
    bool read_parameters(std::istream& in, std::string& description);
    bool write_parameters(std::ostream& out, std::string_view description) const;

    // Loading by name: the built-in copy under the default name, else a file looked for in the
    // working folder (the name as given) and then in the program folder. An empty name stands
    // for the default name. A failed read leaves the network exactly as it was.
    void load_named(std::string_view program_folder, std::string& requested_name);
    void load_internal();
    void load_file(std::string_view folder, std::string_view file_name);
    std::optional<std::string> load_stream(std::istream& in);
    void initialise() { initialised = true; }

    // The check before every search: on a name mismatch hands the five "ERROR: " lines to the
    // listener (when there is one) and ends the process with exit status 1.
    void check_loaded(std::string requested_name, const NetworkCheckListener& listener) const;
    // The same decision without ending the process: the error text, or nothing when the
    // network is the one asked for (then the listener, if any, received the success text).
    std::optional<std::string> check_loaded_text(std::string requested_name,
                                                 const NetworkCheckListener& listener) const;

    bool export_to_file(const std::optional<std::string>& file_name) const;
    bool save(std::ostream& out, std::string_view name, std::string_view description) const;

    std::uint64_t content_hash() const;

    // Whether every threat weight (transformer rows and PSQT weights) is zero; true for a
    // network without threat features. Looks at all of them: for the load and for code that
    // writes parameters directly (which then stores the answer in threat_weights_zero).
    bool all_threat_weights_zero() const;

    // The network's verdict on the position for the side to move. Brings the top entry of the
    // accumulators up to date first (through this network's part of the refresh cache).
    NetworkOutput evaluate(const kelno::Position& pos, PlyAccumulators& accumulators,
                           RefreshCacheEntry<L> (&cache)[64][2]) const;
    // Both terms under each of the eight buckets, and the bucket the position uses.
    NetworkTrace trace_evaluate(const kelno::Position& pos, PlyAccumulators& accumulators,
                                RefreshCacheEntry<L> (&cache)[64][2]) const;

    NetworkFileInfo file_info;
    BuiltinNetworkKind builtin_kind;
    bool initialised;
    // Set by every successful read from the parameters read (all_threat_weights_zero); false
    // until then. When set, the threat accumulators are zero in every position, so the
    // evaluation leaves them out and the search records no threat changes. False only ever
    // costs time: code that writes parameters directly leaves it false or sets it anew.
    bool threat_weights_zero;

    FeatureTransformer<L> transformer;
    LayerStack<L> stacks[kLayerStacks];
};

using BigNetwork = Network<kBigWidth>;
using SmallNetwork = Network<kSmallWidth>;

// The pair the evaluation works with, big network first. Plain data throughout.
struct Networks {
    BigNetwork big;
    SmallNetwork small;

    Networks(const NetworkFileInfo& big_info, const NetworkFileInfo& small_info)
        : big(big_info, BuiltinNetworkKind::Big), small(small_info, BuiltinNetworkKind::Small) {}

    // A pair on the heap with the default file info and every parameter byte zero (padding
    // included), ready for loading. Far too large for a stack.
    static std::unique_ptr<Networks> create();

    // File info with the default names, "None" as current name and an empty description.
    static NetworkFileInfo default_big_info() {
        return NetworkFileInfo::with_default_name(Architecture<kBigWidth>::default_name);
    }
    static NetworkFileInfo default_small_info() {
        return NetworkFileInfo::with_default_name(Architecture<kSmallWidth>::default_name);
    }
};

static_assert(std::is_trivially_copyable_v<Networks>);
static_assert(std::is_trivially_destructible_v<Networks>);

}  // namespace Kelno::Eval::NNUE
