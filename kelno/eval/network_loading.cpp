// Loading a network by name (built-in copy, working folder, program folder), the check before
// every search, and the export.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "kelno/eval/builtin_networks.h"
#include "kelno/eval/network.h"
#include "platform/files.h"
#include "kelno/eval/network_console.h"
#include "platform/memory/large_pages.h"

namespace Kelno::Eval::NNUE {
namespace {

// The current name of a network that has not been loaded.
constexpr std::string_view kUnloadedName = "None";

// Where the fourth error line of the check says the default networks can be had.
constexpr const char* kDownloadLocation = "https://kelno.example/networks/";

// A read-only stream buffer over a constant byte array; owns nothing.
class MemoryBuffer : public std::streambuf {
  public:
    MemoryBuffer(const unsigned char* data, std::size_t size) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

// Reads a whole network into a fresh block, so that a truncated or damaged stream never leaves
// a half-read network behind: the parameters are copied over only after a complete read.
template <std::uint32_t L>
std::unique_ptr<Network<L>> read_into_staging(const Network<L>& network, std::istream& in,
                                              std::string& description) {
    auto staging = std::make_unique<Network<L>>(network.file_info, network.builtin_kind);
    // Zero first, padding included: the bytes of a loaded network are then the same in every
    // process, so copies of it compare and share byte for byte.
    std::memset(static_cast<void*>(&staging->transformer), 0, sizeof staging->transformer);
    std::memset(static_cast<void*>(&staging->stacks), 0, sizeof staging->stacks);
    if (!staging->read_parameters(in, description)) return nullptr;
    return staging;
}

template <std::uint32_t L>
void take_parameters(Network<L>& network, const Network<L>& staging) {
    std::memcpy(static_cast<void*>(&network.transformer), &staging.transformer, sizeof network.transformer);
    std::memcpy(static_cast<void*>(&network.stacks), &staging.stacks, sizeof network.stacks);
    network.threat_weights_zero = staging.threat_weights_zero;
}

// Reads a network straight into its own arrays, zeroed first as the staging block is. Only for
// a network that holds no loaded parameters: a failed read then spoils nothing (the arrays
// mean nothing until a load succeeds), and the large staging block and its copy are saved.
template <std::uint32_t L>
bool read_in_place(Network<L>& network, std::istream& in, std::string& description) {
    std::memset(static_cast<void*>(&network.transformer), 0, sizeof network.transformer);
    std::memset(static_cast<void*>(&network.stacks), 0, sizeof network.stacks);
    return network.read_parameters(in, description);
}

// Reads and records a network under `name`. A name or description that does not fit the
// network's bounded texts counts as a failed load: the network keeps its name (and, when one
// was loaded, its parameters), and the check refuses it.
template <std::uint32_t L>
bool read_and_record(Network<L>& network, std::istream& in, std::string_view name) {
    if (name.size() > BoundedText::capacity) return false;
    std::string description;
    if (network.file_info.current_name.view() == kUnloadedName) {
        if (!read_in_place(network, in, description) || description.size() > BoundedText::capacity)
            return false;
    } else {
        const auto staging = read_into_staging(network, in, description);
        if (!staging || description.size() > BoundedText::capacity) return false;
        take_parameters(network, *staging);
    }
    network.file_info.current_name.assign(name);
    network.file_info.description.assign(description);
    return true;
}

template <std::uint32_t L>
std::string layer_sizes_text() {
    std::ostringstream s;
    s << Architecture<L>::input_features << ", " << L << ", 15, 32, 1";
    return s.str();
}

}  // namespace

template <std::uint32_t L>
void Network<L>::load_named(std::string_view program_folder, std::string& requested_name) {
    if (requested_name.empty()) requested_name = std::string(file_info.default_name.view());
    const std::string_view candidates[] = {"<internal>", "", program_folder};
    for (std::string_view folder : candidates) {
        if (file_info.current_name == requested_name) continue;
        if (folder == "<internal>") {
            if (requested_name == file_info.default_name.view()) load_internal();
        } else {
            load_file(folder, requested_name);
        }
    }
}

template <std::uint32_t L>
void Network<L>::load_internal() {
    const BuiltinNetworkBytes bytes = builtin_network_bytes(builtin_kind);
    MemoryBuffer buffer(bytes.data, bytes.data != nullptr ? bytes.size : 0);
    std::istream in(&buffer);
    initialised = true;
    const std::string name(file_info.default_name.view());
    read_and_record(*this, in, name);
    // The built-in bytes are read again only if the network is loaded anew: their pages need
    // not stay resident beside the decoded copy.
    if (bytes.data != nullptr && bytes.in_program_image)
        Platform::Memory::release_file_backed_pages(bytes.data, bytes.size);
}

template <std::uint32_t L>
void Network<L>::load_file(std::string_view folder, std::string_view file_name) {
    std::string path(folder);
    path += file_name;
    initialised = true;
    // A stream's open of a FIFO waits for a writer for ever, and a device could be read
    // without end: only a regular file is read.
    if (platform::regular_file_problem(path.c_str(), "rb") != platform::regular_file_ok) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    read_and_record(*this, in, file_name);
}

template <std::uint32_t L>
std::optional<std::string> Network<L>::load_stream(std::istream& in) {
    initialised = true;
    std::string description;
    const auto staging = read_into_staging(*this, in, description);
    if (!staging) return std::nullopt;
    take_parameters(*this, *staging);
    return description;
}

template <std::uint32_t L>
std::optional<std::string> Network<L>::check_loaded_text(std::string requested_name,
                                                         const NetworkCheckListener& listener) const {
    if (requested_name.empty()) requested_name = std::string(file_info.default_name.view());
    if (file_info.current_name.view() != requested_name) {
        std::string text;
        text += "ERROR: Network evaluation parameters compatible with the engine must be available.\n";
        text += "ERROR: The network file " + requested_name + " was not loaded successfully.\n";
        text +=
            "ERROR: The UCI option EvalFile might need to spe"
            "cify the full path, including the "
            "directory name, to the network file.\n";
        text += "ERROR: The default net can be downloaded from: " + std::string(kDownloadLocation) +
                std::string(file_info.default_name.view()) + "\n";
        text += "ERROR: The engine will be terminated now.\n";
        return text;
    }
    if (listener) {
        std::ostringstream s;
        s << "NNUE evaluation using " << requested_name << " (" << Arch::reported_mib << "MiB, ("
          << layer_sizes_text<L>() << "))";
        listener(s.str());
    }
    return std::nullopt;
}

template <std::uint32_t L>
void Network<L>::check_loaded(std::string requested_name, const NetworkCheckListener& listener) const {
    const std::optional<std::string> error = check_loaded_text(std::move(requested_name), listener);
    if (!error) return;
    if (listener) listener(*error);
    std::exit(1);
}

template <std::uint32_t L>
bool Network<L>::save(std::ostream& out, std::string_view name, std::string_view description) const {
    if (name.empty() || name == "None") return false;
    return write_parameters(out, description);
}

template <std::uint32_t L>
bool Network<L>::export_to_file(const std::optional<std::string>& file_name) const {
    std::string target;
    if (file_name) {
        target = *file_name;
    } else if (file_info.current_name.view() == file_info.default_name.view()) {
        target = std::string(file_info.default_name.view());
    } else {
        write_console_line(
            "Failed to export a net. A non-embedded net can only be saved if the filename is spe"
            "cified");
        return false;
    }
    // A stream's open of a FIFO would wait for a reader for ever: a path that is there
    // already is written only when it is a regular file (a new one is made).
    if (platform::regular_file_problem(target.c_str(), "ab") == platform::regular_file_not_regular) {
        write_console_line("Failed to export a net: " + target + " refused: it is not a regular file");
        return false;
    }
    bool saved = false;
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        saved = out && save(out, file_info.current_name.view(), file_info.description.view());
        if (saved) {
            out.flush();
            saved = static_cast<bool>(out);
        }
    }
    write_console_line(saved ? "Network saved successfully to " + target : "Failed to export a net");
    return saved;
}

std::unique_ptr<Networks> Networks::create() {
    auto networks = std::make_unique<Networks>(default_big_info(), default_small_info());
    std::memset(static_cast<void*>(&networks->big.transformer), 0, sizeof networks->big.transformer);
    std::memset(static_cast<void*>(&networks->big.stacks), 0, sizeof networks->big.stacks);
    std::memset(static_cast<void*>(&networks->small.transformer), 0, sizeof networks->small.transformer);
    std::memset(static_cast<void*>(&networks->small.stacks), 0, sizeof networks->small.stacks);
    return networks;
}

#define KELNO_INSTANTIATE_LOADING(L)                                                                      \
    template void Network<L>::load_named(std::string_view, std::string&);                                 \
    template void Network<L>::load_internal();                                                            \
    template void Network<L>::load_file(std::string_view, std::string_view);                              \
    template std::optional<std::string> Network<L>::load_stream(std::istream&);                           \
    template std::optional<std::string> Network<L>::check_loaded_text(std::string,                        \
                                                                      const NetworkCheckListener&) const; \
    template void Network<L>::check_loaded(std::string, const NetworkCheckListener&) const;               \
    template bool Network<L>::save(std::ostream&, std::string_view, std::string_view) const;              \
    template bool Network<L>::export_to_file(const std::optional<std::string>&) const;
KELNO_INSTANTIATE_LOADING(kBigWidth)
KELNO_INSTANTIATE_LOADING(kSmallWidth)
#undef KELNO_INSTANTIATE_LOADING

}  // namespace Kelno::Eval::NNUE
