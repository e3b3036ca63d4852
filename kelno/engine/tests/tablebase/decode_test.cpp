// Decoding of tables with chosen values, where no solver is practical: pawns of both
// colours, a group of two, cursed wins and blessed losses beyond 100 plies, 8- and 16-bit
// value maps, leaves without pairs; and files whose inside is damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "kelno/engine/tablebase_decode.h"
#include "kelno/engine/tablebase_index.h"
#include "kelno/engine/tablebase_probe.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "platform/tests/scratch_file.h"

namespace {

using namespace kelno;
using namespace kelno::Tablebases;
using namespace tbtest;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return x;
}

// Chosen results of a placement, a function of where it is stored so that positions
// sharing an index share them.
struct Chosen {
    int wdl;
    int plies;
};
Chosen chosen(const TableLocation& where, bool cursed_too, int longest) {
    const std::uint64_t h = mix(where.index * 8 + std::uint64_t(where.file) * 2 + std::uint64_t(where.side));
    // Long runs of one value, broken now and then, as real tables have.
    const std::uint64_t run =
        mix(where.index / 37 + std::uint64_t(where.file) * 1000003 + std::uint64_t(where.side));
    const std::uint64_t pick = (h % 5 == 0) ? h : run;
    static constexpr int wdls[4] = {2, -2, 1, -1};
    const int wdl = cursed_too ? wdls[pick % 4] : wdls[pick % 2];
    int plies = int(pick / 7 % std::uint64_t(longest)) + 1;
    if (wdl == 1 || wdl == -1) plies |= 1;  // stored in moves: an odd count of plies
    if (wdl == -2) plies |= 1;
    return {wdl, plies};
}

struct SyntheticCase {
    const char* name;
    const char* code;
    TableKind kind;
    bool value_map, wide_map, cursed;
    int longest;  // plies
    int block_log2, span_log2, padding, pair_rounds;
    std::size_t samples;  // random placements (0: every placement)
    int leading_order, remaining_order;
};

// Placements of the material: every one, or a fixed random sample.
void for_each_placement(const std::string& code, std::size_t samples,
                        const std::function<void(const Placement&, int side_to_move)>& visit) {
    const std::vector<Piece> pieces = pieces_of_code(code);
    const int n = int(pieces.size());
    std::mt19937_64 rng(12345);
    const std::uint64_t total = std::uint64_t(1) << (6 * n);
    const std::uint64_t count = samples ? samples : total;
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t code_value = samples ? rng() % total : k;
        Square s[7];
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            s[i] = Square((code_value >> (6 * i)) & 63);
            for (int j = 0; j < i; ++j) ok &= s[i] != s[j];
            if (type_of(pieces[std::size_t(i)]) == pawn) ok &= rank_of(s[i]) != 0 && rank_of(s[i]) != 7;
        }
        if (!ok) continue;
        Placement p;
        p.count = n;
        int c = 0;
        for (int sq = 0; sq < 64; ++sq)
            for (int i = 0; i < n; ++i)
                if (s[i] == sq) {
                    p.pieces[c] = pieces[std::size_t(i)];
                    p.squares[c++] = Square(sq);
                }
        visit(p, int(code_value & 1));
    }
}

class Synthetic : public ::testing::TestWithParam<SyntheticCase> {
  protected:
    void SetUp() override { folder = fresh_folder(std::string("tb_synthetic_") + GetParam().name); }
    void TearDown() override {
        scan("");
        scratch::remove(folder);
    }
    std::string folder;
};

TEST_P(Synthetic, EveryChosenValueReadsBack) {
    const SyntheticCase& c = GetParam();
    TableLayout layout = default_layout(c.code, c.kind);
    layout.block_size_log2 = c.block_log2;
    layout.span_log2 = c.span_log2;
    layout.padding = c.padding;
    layout.pair_rounds = c.pair_rounds;
    layout.value_map = c.value_map;
    layout.wide_map = c.wide_map;
    for (auto& file : layout.subtables)
        for (auto& side : file) {
            side.leading_order = c.leading_order;
            side.remaining_order = c.remaining_order;
        }
    for (std::size_t f = 0; f < layout.dtz_side.size(); ++f) layout.dtz_side[f] = int(f & 1);

    // The record as the encoder sees it, to find where each placement goes.
    TablebaseTable shape(c.kind);
    build_index_tables();
    shape.build_from_code(c.code);
    for (int f = 0; f < shape.file_count(); ++f)
        for (int s = 0; s < shape.side_count(); ++s) {
            const auto& sl = layout.subtables[std::size_t(f)][std::size_t(s)];
            std::copy(sl.pieces.begin(), sl.pieces.end(), shape.subtables[f][s].pieces);
            ASSERT_TRUE(compute_groups(shape, shape.subtables[f][s], sl.leading_order,
                                       shape.pawn_count[1] ? sl.remaining_order : 15, f));
        }
    auto location = [&](const Placement& p, int stm) {
        TableLocation where;
        EXPECT_TRUE(locate_placement(shape, p, shape.key == shape.key2 && stm == 1, stm, &where));
        return where;
    };
    const std::string suffix = c.kind == TableKind::WDL ? ".rtbw" : ".rtbz";
    const std::vector<std::uint8_t> bytes = encode_table(layout, [&](const auto& visit) {
        for_each_placement(c.code, c.samples, [&](const Placement& p, int stm) {
            EncodedPosition e;
            e.count = p.count;
            std::copy(p.pieces, p.pieces + p.count, e.pieces);
            std::copy(p.squares, p.squares + p.count, e.squares);
            e.side_to_move = stm;
            const Chosen v = chosen(location(p, stm), c.cursed, c.longest);
            e.wdl = v.wdl;
            e.dtz = (v.plies + (v.wdl == 1 || v.wdl == -1 ? 100 : 0)) * (v.wdl > 0 ? 1 : -1);
            visit(e);
        });
    });
    write_file(folder + "/" + c.code + suffix, bytes);
    if (c.kind == TableKind::DTZ)  // the scan registers a material by its WDL file: a header alone
        write_file(folder + "/" + c.code + ".rtbw",
                   {0x71, 0xE8, 0x23, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    testing::internal::CaptureStdout();
    scan(folder);
    testing::internal::GetCapturedStdout();

    PlacedPosition placed;
    std::size_t checked = 0, failures = 0;
    bool mapped = false;
    TablebaseTable* record = nullptr;
    for_each_placement(c.code, c.samples, [&](const Placement& p, int stm) {
        if (failures > 5) return;
        Position& pos = placed.set(p.count, p.pieces, p.squares, stm);
        if (!record) {
            record = tablebase_registry().find(c.kind, pos.current_state()->material_key);
            ASSERT_NE(record, nullptr);
            mapped = record->ensure_mapped(pos) != nullptr;
            ASSERT_TRUE(mapped);
        }
        const TableLocation where = location(p, stm);
        const Chosen v = chosen(where, c.cursed, c.longest);
        ProbeStatus status = PROBE_OK;
        const int got = table_value_of_position(pos, *record, WdlScore(v.wdl), &status);
        ++checked;
        if (c.kind == TableKind::DTZ && where.side != layout.dtz_side[std::size_t(where.file)]) {
            if (status != PROBE_CHANGE_SIDE)
                ++failures, ADD_FAILURE() << pos.to_fen() << " not a change of side";
            return;
        }
        const int expected = c.kind == TableKind::WDL ? v.wdl : v.plies;
        if (status != PROBE_OK || got != expected) {
            ++failures;
            ADD_FAILURE() << c.name << " " << pos.to_fen() << ": " << got << " (" << status << "), chosen "
                          << expected;
        }
    });
    EXPECT_GT(checked, 1000u);
    ASSERT_NE(record, nullptr);
    const SubtableInfo& d = record->subtables[0][0];
    // The sparse entries leave the walk to the block lengths in both directions.
    int backward = 0, forward = 0;
    int groups = 0;
    while (d.group_length[groups]) ++groups;
    for (std::uint64_t x = 0; x < d.group_factor[groups] && x < 400000; ++x) {
        const std::uint8_t* e = d.sparse_index + 6 * (x / d.span);
        const int block = e[0] | e[1] << 8 | e[2] << 16 | e[3] << 24;
        const int offset = (e[4] | e[5] << 8) + int(x % d.span) - int(d.span / 2);
        backward += offset < 0;
        forward += offset > (d.block_lengths[2 * block] | d.block_lengths[2 * block + 1] << 8);
    }
    // (Codes of one length in blocks of a multiple of the span never cross a span.)
    if (c.pair_rounds > 0) {
        EXPECT_GT(backward, 0);
        EXPECT_GT(forward, 0);
    }
    EXPECT_EQ(bool(d.flags & WIDE_MAP), c.wide_map);
    EXPECT_EQ(bool(d.flags & MAPPED), c.value_map);
    EXPECT_FALSE(d.flags & SINGLE_VALUE);
    EXPECT_GT(d.block_count, 4u);
}

const SyntheticCase synthetic_cases[] = {
    // name, code, kind, map, wide, cursed, longest, block, span, padding, pairs, samples, orders
    {"wdl_pairs", "KRvK", TableKind::WDL, false, false, false, 2, 5, 3, 0, 24, 100000, 0, 1},
    {"wdl_leaves_only", "KRvK", TableKind::WDL, false, false, false, 2, 6, 4, 2, 0, 100000, 0, 1},
    {"dtz_plain", "KRvK", TableKind::DTZ, false, false, false, 60, 6, 5, 0, 24, 100000, 0, 1},
    {"dtz_cursed_narrow_map", "KRvK", TableKind::DTZ, true, false, true, 200, 6, 4, 0, 24, 100000, 0, 1},
    {"dtz_cursed_wide_map", "KRvK", TableKind::DTZ, true, true, true, 900, 7, 6, 1, 24, 100000, 0, 1},
    {"wdl_pawns_both_colours", "KPvKP", TableKind::WDL, false, false, false, 2, 6, 4, 0, 32, 60000, 1, 0},
    {"dtz_pawns_both_colours", "KPvKP", TableKind::DTZ, true, false, true, 150, 6, 4, 0, 32, 60000, 2, 0},
    {"wdl_group_of_two", "KRRvK", TableKind::WDL, false, false, false, 2, 6, 4, 0, 32, 60000, 1, 1},
    {"dtz_group_of_two", "KRRvK", TableKind::DTZ, true, true, true, 700, 6, 4, 0, 32, 60000, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(TablebaseDecode, Synthetic, ::testing::ValuesIn(synthetic_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TablebaseDecode, EncoderRefusesTwoValuesAtOneIndex) {
    // Mirror images share an index: giving them different values must fail.
    const TableLayout layout = default_layout("KRvK", TableKind::WDL);
    auto two = [](const std::function<void(const EncodedPosition&)>& visit) {
        EncodedPosition p;
        p.count = 3;
        p.pieces[0] = white_king, p.pieces[1] = white_rook, p.pieces[2] = black_king;
        p.squares[0] = 1, p.squares[1] = 20, p.squares[2] = 40;
        p.wdl = 2;
        visit(p);
        p.squares[0] = 6, p.squares[1] = 19, p.squares[2] = 47;  // mirrored files
        p.wdl = 0;
        visit(p);
    };
    EXPECT_THROW(encode_table(layout, two), std::runtime_error);
}

// Damaged files: a header that points outside the file is refused when the table is first
// used, like a wrong magic; damage inside a block makes the probe fail without reading
// outside the block.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool refused_at_first_use;
};

// KRvK WDL: magic, byte 4, one order byte and three piece bytes, even alignment; then the
// header of side 0 (White to move always wins: a single value, 2 bytes) and that of side 1.
std::size_t header_of_side1(const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(b[10], SINGLE_VALUE);
    return 12;
}

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, ProbesFailAndNothingIsReadOutside) {
    const DamageCase& c = GetParam();
    const std::string folder = fresh_folder(std::string("tb_damaged_") + c.name);
    write_solved_tables(folder, {"KRvK"});
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(folder + "/KRvK.rtbw", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    c.damage(bytes);
    while (bytes.size() % 64 != 16) bytes.push_back(0);
    write_file(folder + "/KRvK.rtbw", bytes);
    testing::internal::CaptureStdout();
    scan(folder);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStderr();
    PlacedPosition placed;
    std::size_t failed = 0, total = 0, probed = 0;
    for_each_solved_position(solved("KRvK").set("KRvK"), [&](const EncodedPosition& p) {
        if (total++ % 13) return;
        ++probed;
        Position& pos = placed.set(p.count, p.pieces, p.squares, p.side_to_move);
        ProbeStatus s;
        tablebase_wdl_lookup(pos, &s);
        if (s == PROBE_FAIL) ++failed;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.refused_at_first_use) {
        EXPECT_EQ(err, "Corrupted table in file " + folder + "/KRvK.rtbw\n");
        // Only positions that a capture settles are answered without the table.
        EXPECT_GT(failed, probed * 9 / 10);
    } else {
        EXPECT_EQ(err, "");
        EXPECT_GT(failed, 0u);
    }
    scan("");
    scratch::remove(folder);
}

const DamageCase damage_cases[] = {
    {"block_count_beyond_the_file",
     [](auto& b) {
         const std::size_t h = header_of_side1(b);
         b[h + 4] = 0xFF, b[h + 5] = 0xFF, b[h + 6] = 0xFF;
     },
     true},
    {"file_cut_short", [](auto& b) { b.erase(b.end() - 128, b.end()); }, true},
    {"no_code_length", [](auto& b) { b[header_of_side1(b) + 9] = 0; }, true},
    {"code_longer_than_32_bits", [](auto& b) { b[header_of_side1(b) + 8] = 40; }, true},
    {"pair_naming_a_missing_symbol",
     [](auto& b) {
         const std::size_t h = header_of_side1(b);
         const int lengths = b[h + 8] - b[h + 9] + 1;
         const std::size_t tree = h + 10 + 2 * std::size_t(lengths) + 2;
         const int symbols = b[tree - 2] | b[tree - 1] << 8;
         // The last symbol becomes a pair of symbol 4094 with itself.
         const std::size_t e = tree + 3 * std::size_t(symbols - 1);
         b[e] = 0xFE, b[e + 1] = 0xEF, b[e + 2] = 0xFF;
         b[e + 1] = 0xEF;
     },
     true},
    {"piece_bytes_of_another_material", [](auto& b) { b[6] = 0x33; }, true},
    {"leading_order_out_of_range", [](auto& b) { b[5] = 0x99; }, true},
    {"blocks_overwritten",
     [](auto& b) {
         // Every byte after the headers and index parts: ones everywhere, so codes run past
         // the ends of their blocks.
         for (std::size_t i = b.size() / 2; i < b.size(); ++i) b[i] = 0xFF;
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(TablebaseDecode, Damaged, ::testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
