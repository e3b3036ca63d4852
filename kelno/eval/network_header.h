// The first four fields of a network stream: version, network hash, description.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Kelno::Eval::NNUE {

bool read_network_header(std::istream& in, std::uint32_t& network_hash, std::string& description);
bool write_network_header(std::ostream& out, std::uint32_t network_hash, std::string_view description);

}  // namespace Kelno::Eval::NNUE
