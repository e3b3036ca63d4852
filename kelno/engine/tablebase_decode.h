// Reading the inside of a mapped tablebase file: the table header, the sub-table headers,
// the DTZ value map, the sparse index and block lengths, and the value stored at an index
// (a canonical Huffman code whose symbols expand by recursive pairing). Every position,
// count and block number taken from the file is checked against the mapped size, so a
// damaged file is refused rather than read outside.
#pragma once

#include <cstdint>

#include "kelno/engine/tablebase_table.h"

namespace kelno::Tablebases {

// Fills the record's sub-tables (and, for DTZ, its value map) from the data just after the
// magic. Returns false when the header does not fit the file or the record's material.
bool decode_table_header(TablebaseTable& record, const std::uint8_t* data);

// Reads one sub-table header from its flags byte (already stored in d.flags) up to end;
// returns the address just after it, or null when it does not fit.
const std::uint8_t* read_subtable_header(SubtableInfo& d, const std::uint8_t* data, const std::uint8_t* end);

// The size of a symbol (values it stands for, minus one), computing its children first.
std::uint8_t compute_symbol_sizes(SubtableInfo& d, int symbol, std::uint8_t* visited);

// The value stored at index x; false when the index or the stream leads outside the
// sub-table (a damaged file).
bool decode_table_value(const SubtableInfo& d, std::uint64_t x, int* value);

}  // namespace kelno::Tablebases
