// The registry of endgame tablebase files: the folders of option SyzygyPath are scanned
// for every material combination of up to seven pieces, and each combination found gets
// a WDL and a DTZ record, kept in a hash table keyed by material key. Files are mapped
// on first use (TablebaseTable::ensure_mapped).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "kelno/engine/tablebase_table.h"
#include "kelno/search/types.h"

namespace kelno::Tablebases {

// A file looked for in the folders of the path list.
class TBFile : public std::ifstream {
  public:
    // Opens the first folder + "/" + name that is a regular file; full_name is that
    // candidate, or the last one tried when none opened (empty with an empty path list).
    // Candidates that exist but are no regular file (a FIFO, whose open would wait for ever,
    // a device, a folder) are passed over and named in not_regular.
    explicit TBFile(const std::string& name) { open_in_path_list(name); }
    // Maps the file read-only into record; returns the table data just after the magic, or
    // null when the file is absent or has the wrong magic (exits on a bad size or a failed
    // mapping).
    static const std::uint8_t* map_view(const std::string& full_name, TableKind kind, TablebaseTable& record);

    std::string full_name;
    std::vector<std::string> not_regular;

  private:
    void open_in_path_list(const std::string& name);
};

class TablebaseRegistry {
  public:
    static constexpr int bucket_count = 4096;

    // Tests one combination (piece types in code order, kings included) and registers it.
    void add_material(const std::vector<PieceType>& piece_types);
    TablebaseTable* find(TableKind kind, std::uint64_t key) const;
    // Empties the hash table, the record lists and the counters.
    void clear();

    std::uint64_t dtz_files_found = 0;
    std::uint64_t wdl_files_found = 0;

  private:
    struct Entry {
        std::uint64_t key = 0;
        TablebaseTable* wdl = nullptr;
        TablebaseTable* dtz = nullptr;
    };
    void insert(std::uint64_t key, TablebaseTable* wdl, TablebaseTable* dtz);

    std::array<Entry, bucket_count + 1> hash_{};
    std::deque<TablebaseTable> wdl_tables_;  // a deque never moves its records
    std::deque<TablebaseTable> dtz_tables_;
};

TablebaseRegistry& tablebase_registry();

// Replaces the registry by the tables found in the folders of paths (separated by ";").
// An empty text clears it and prints nothing; otherwise one report line is printed. A file
// whose size or magic is wrong is left out (a damaged DTZ file reads as a missing one), each
// with an info string line before the report.
void tablebase_scan_paths(const std::string& paths);

// The largest piece count among the WDL files registered by the last scan; 0 for none.
int tablebase_max_cardinality();

// The material code of a position's pieces: White's letters, "v", Black's (KRvK).
std::string material_code_of(const Position& pos, bool white_first);

}  // namespace kelno::Tablebases
