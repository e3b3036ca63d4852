#include "kelno/engine/tablebase_registry.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

#include "kelno/engine/console.h"
#include "kelno/engine/tablebase_decode.h"
#include "kelno/engine/tablebase_index.h"
#include "kelno/search/position.h"
#include "platform/files.h"

namespace kelno::Tablebases {

namespace {

std::string path_list;
int max_cardinality = 0;

constexpr char piece_type_letters[] = " PNBRQK  pnbrqk";

[[noreturn]] void fatal(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(1);
}

// The first four bytes of a table file of each kind.
constexpr std::uint8_t wdl_magic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr std::uint8_t dtz_magic[4] = {0xD7, 0x66, 0x0C, 0xA5};

// Why an open table file cannot serve, or an empty text: its size must be 16 more than a
// multiple of 64 and it must begin with its kind's magic. Checked when the folders are
// scanned, on the thread that sets the option, so that a damaged file is left out there
// instead of ending the process at its first probe on a search thread.
std::string file_problem(std::ifstream& file, TableKind kind) {
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) return "it cannot be read";
    if ((std::uint64_t(size) & 0xFFFFFFFFu) % 64 != 16)
        return "its size, " + std::to_string(size) + " bytes, is not 16 more than a multiple of 64";
    file.seekg(0, std::ios::beg);
    char head[4] = {};
    if (!file.read(head, 4)) return "it cannot be read";
    const std::uint8_t* magic = kind == TableKind::WDL ? wdl_magic : dtz_magic;
    for (int i = 0; i < 4; ++i)
        if (std::uint8_t(head[i]) != magic[i])
            return std::string("it is not a ") + (kind == TableKind::WDL ? "WDL" : "DTZ") + " table";
    return "";
}

void report_left_out(const std::string& full_name, const std::string& problem) {
    std::cout << console_sync_take << "info string Tablebase file " << full_name << " left out: " << problem
              << std::endl
              << console_sync_release;
}

// One lock per kind, made on first use and never destroyed, so that a probe on another
// thread at process exit never meets a destroyed lock.
std::mutex& kind_lock(TableKind kind) {
    static std::mutex* const locks = new std::mutex[2];
    return locks[kind == TableKind::WDL ? 0 : 1];
}

}  // namespace

TablebaseRegistry& tablebase_registry() {
    static TablebaseRegistry registry;
    return registry;
}

int tablebase_max_cardinality() { return max_cardinality; }

std::string material_code_of(const Position& pos, bool white_first) {
    std::string side[2];
    for (int c = 0; c < 2; ++c)
        for (int pt = king; pt >= pawn; --pt)
            side[c].append(std::size_t(pos.piece_count(make_piece(Colour(c), PieceType(pt)))),
                           piece_type_letters[pt]);
    return white_first ? side[0] + "v" + side[1] : side[1] + "v" + side[0];
}

// --- files

void TBFile::open_in_path_list(const std::string& name) {
    std::size_t start = 0;
    while (start < path_list.size()) {
        std::size_t end = path_list.find(';', start);
        if (end == std::string::npos) end = path_list.size();
        full_name = path_list.substr(start, end - start) + "/" + name;
        start = end + 1;
        const platform::RegularFileProblem problem = platform::regular_file_problem(full_name.c_str(), "rb");
        if (problem != platform::regular_file_ok) {
            if (problem == platform::regular_file_not_regular) not_regular.push_back(full_name);
            continue;
        }
        open(full_name, std::ios::in | std::ios::binary);
        if (is_open()) return;
        clear();
    }
}

const std::uint8_t* TBFile::map_view(const std::string& full_name, TableKind kind, TablebaseTable& record) {
    record.base_address = nullptr;
    platform::FileView view;
    if (!platform::file_view_open(full_name.c_str(), &view)) return nullptr;
    if ((view.size & 0xFFFFFFFFu) % 64 != 16) fatal("Corrupt tablebase file " + full_name);
    const int mapped = platform::file_view_map(&view);
    if (mapped == platform::file_view_mapping_failed) fatal("CreateFileMapping() failed");
    if (mapped != platform::file_view_ok)
        fatal("MapViewOfFile() failed, name = " + full_name +
              ", error = " + std::to_string(platform::file_view_last_error()));
    const std::uint8_t* magic = kind == TableKind::WDL ? wdl_magic : dtz_magic;
    for (int i = 0; i < 4; ++i)
        if (view.data[i] != magic[i]) {
            platform::file_view_close(&view);
            std::cerr << "Corrupted table in file " << full_name << std::endl;
            return nullptr;
        }
    record.view = view;
    record.base_address = view.data;
    return view.data + 4;
}

// --- records

TablebaseTable::~TablebaseTable() {
    if (base_address) platform::file_view_close(&view);
}

void TablebaseTable::build_from_code(const std::string& code) {
    StateInfo st;
    Position pos;
    pos.set_from_material_code(code, white, &st);
    key = st.material_key;
    piece_count = popcount(pos.pieces());
    has_pawns = pos.pieces(pawn) != 0;
    has_unique_pieces = false;
    for (int c = 0; c < 2; ++c)
        for (int pt = pawn; pt < king; ++pt)
            if (pos.piece_count(make_piece(Colour(c), PieceType(pt))) == 1) has_unique_pieces = true;
    const int white_pawns = pos.piece_count(white_pawn);
    const int black_pawns = pos.piece_count(black_pawn);
    const bool white_leads = black_pawns == 0 || (white_pawns > 0 && black_pawns >= white_pawns);
    pawn_count[0] = std::uint8_t(white_leads ? white_pawns : black_pawns);
    pawn_count[1] = std::uint8_t(white_leads ? black_pawns : white_pawns);
    pos.set_from_material_code(code, black, &st);
    key2 = st.material_key;
}

void TablebaseTable::copy_material_from(const TablebaseTable& wdl) {
    key = wdl.key;
    key2 = wdl.key2;
    piece_count = wdl.piece_count;
    has_pawns = wdl.has_pawns;
    has_unique_pieces = wdl.has_unique_pieces;
    pawn_count[0] = wdl.pawn_count[0];
    pawn_count[1] = wdl.pawn_count[1];
}

const std::uint8_t* TablebaseTable::ensure_mapped(const Position& pos) {
    if (ready.load(std::memory_order_acquire)) return base_address;
    std::lock_guard<std::mutex> hold(kind_lock(kind));
    if (ready.load(std::memory_order_relaxed)) return base_address;
    const bool white_first = pos.current_state()->material_key == key;
    const std::string name =
        material_code_of(pos, white_first) + (kind == TableKind::WDL ? ".rtbw" : ".rtbz");
    TBFile file(name);
    if (file.is_open()) file.close();
    if (const std::uint8_t* data = TBFile::map_view(file.full_name, kind, *this)) {
        if (!decode_table_header(*this, data)) {
            // A header that points outside the file is treated as a wrong magic.
            std::cerr << "Corrupted table in file " << file.full_name << std::endl;
            platform::file_view_close(&view);
            base_address = nullptr;
            value_map = nullptr;
        }
    }
    ready.store(true, std::memory_order_release);
    return base_address;
}

// --- registry

void TablebaseRegistry::clear() {
    hash_.fill(Entry{});
    wdl_tables_.clear();
    dtz_tables_.clear();
    dtz_files_found = wdl_files_found = 0;
}

void TablebaseRegistry::add_material(const std::vector<PieceType>& piece_types) {
    // The letters in the order given, with "v" just before the second king.
    std::string code;
    for (std::size_t i = 0; i < piece_types.size(); ++i) {
        if (i > 0 && piece_types[i] == king) code += 'v';
        code += piece_type_letters[piece_types[i]];
    }

    TBFile dtz_file(code + ".rtbz");
    for (const std::string& name : dtz_file.not_regular) report_left_out(name, "it is not a regular file");
    bool dtz_damaged = false;
    if (dtz_file.is_open()) {
        const std::string problem = file_problem(dtz_file, TableKind::DTZ);
        dtz_file.close();
        dtz_damaged = !problem.empty();
        if (dtz_damaged)
            report_left_out(dtz_file.full_name, problem);
        else
            ++dtz_files_found;
    }
    TBFile wdl_file(code + ".rtbw");
    for (const std::string& name : wdl_file.not_regular) report_left_out(name, "it is not a regular file");
    if (!wdl_file.is_open()) return;
    const std::string problem = file_problem(wdl_file, TableKind::WDL);
    wdl_file.close();
    if (!problem.empty()) {
        report_left_out(wdl_file.full_name, problem);
        return;
    }
    ++wdl_files_found;
    if (int(piece_types.size()) > max_cardinality) max_cardinality = int(piece_types.size());

    TablebaseTable& wdl = wdl_tables_.emplace_back(TableKind::WDL);
    wdl.build_from_code(code);
    TablebaseTable& dtz = dtz_tables_.emplace_back(TableKind::DTZ);
    dtz.copy_material_from(wdl);
    // A damaged DTZ file reads as a missing one: its record is settled without a mapping.
    if (dtz_damaged) dtz.ready.store(true, std::memory_order_release);
    insert(wdl.key, &wdl, &dtz);
    insert(wdl.key2, &wdl, &dtz);
}

void TablebaseRegistry::insert(std::uint64_t key, TablebaseTable* wdl, TablebaseTable* dtz) {
    Entry moving{key, wdl, dtz};
    std::uint64_t home = key & (bucket_count - 1);
    for (std::uint64_t bucket = home; bucket < bucket_count; ++bucket) {
        Entry& e = hash_[bucket];
        if (!e.wdl || e.key == moving.key) {
            e = moving;
            return;
        }
        const std::uint64_t other = e.key & (bucket_count - 1);
        if (home < other) {
            std::swap(e, moving);
            home = other;
        }
    }
    fatal("TB hash table size too low!");
}

TablebaseTable* TablebaseRegistry::find(TableKind kind, std::uint64_t key) const {
    for (std::uint64_t bucket = key & (bucket_count - 1);; ++bucket) {
        const Entry& e = hash_[bucket];
        if (!e.wdl) return nullptr;
        if (e.key == key) return kind == TableKind::WDL ? e.wdl : e.dtz;
    }
}

// --- scan

void tablebase_scan_paths(const std::string& paths) {
    TablebaseRegistry& registry = tablebase_registry();
    registry.clear();
    max_cardinality = 0;
    path_list = paths;
    if (paths.empty()) return;
    build_index_tables();

    using P = std::vector<PieceType>;
    const PieceType K = king;
    auto pt = [](int p) { return PieceType(p); };
    for (int p1 = 1; p1 <= 5; ++p1) {
        registry.add_material(P{K, pt(p1), K});
        for (int p2 = 1; p2 <= p1; ++p2) {
            registry.add_material(P{K, pt(p1), pt(p2), K});
            registry.add_material(P{K, pt(p1), K, pt(p2)});
            for (int p3 = 1; p3 <= 5; ++p3) registry.add_material(P{K, pt(p1), pt(p2), K, pt(p3)});
            for (int p3 = 1; p3 <= p2; ++p3) {
                registry.add_material(P{K, pt(p1), pt(p2), pt(p3), K});
                for (int p4 = 1; p4 <= p3; ++p4) {
                    registry.add_material(P{K, pt(p1), pt(p2), pt(p3), pt(p4), K});
                    for (int p5 = 1; p5 <= p4; ++p5)
                        registry.add_material(P{K, pt(p1), pt(p2), pt(p3), pt(p4), pt(p5), K});
                    for (int p5 = 1; p5 <= 5; ++p5)
                        registry.add_material(P{K, pt(p1), pt(p2), pt(p3), pt(p4), K, pt(p5)});
                }
                for (int p4 = 1; p4 <= 5; ++p4) {
                    registry.add_material(P{K, pt(p1), pt(p2), pt(p3), K, pt(p4)});
                    for (int p5 = 1; p5 <= p4; ++p5)
                        registry.add_material(P{K, pt(p1), pt(p2), pt(p3), K, pt(p4), pt(p5)});
                }
            }
            for (int p3 = 1; p3 <= p1; ++p3)
                for (int p4 = 1; p4 <= (p3 == p1 ? p2 : p3); ++p4)
                    registry.add_material(P{K, pt(p1), pt(p2), K, pt(p3), pt(p4)});
        }
    }

    std::cout << console_sync_take << "info string Found " << registry.wdl_files_found << " WDL and "
              << registry.dtz_files_found << " DTZ tablebase files (up to " << max_cardinality << "-man)."
              << std::endl
              << console_sync_release;
}

}  // namespace kelno::Tablebases
