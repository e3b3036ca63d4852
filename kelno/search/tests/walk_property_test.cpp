// Properties checked at every node of perft walks: make then unmake restores the position
// exactly; the incremental keys, material and check data equal those computed afresh;
// the legal list is exactly what an independent generator finds; the change records
// describe exactly what the move changed; the make-move without threat records makes the same
// position.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "reference_moves.h"
#include "test_support.h"

namespace kelno {
namespace {

// Holds copies of what a position shows, so that the same data can be compared after an unmake.
// The state is kept twice: the pointer tells whether the position is back on the same StateInfo
// object, and the copy tells whether that object's contents changed meanwhile.
struct Snapshot {
    std::string fen;
    std::array<Piece, 64> board;
    std::vector<Bitboard> sets;
    std::array<std::int32_t, 16> counts;
    const StateInfo* state;
    StateInfo state_copy;
    int ply;

    explicit Snapshot(const Position& pos)
        : fen(pos.to_fen()),
          board(pos.board()),
          counts(pos.piece_counts()),
          state(pos.current_state()),
          state_copy(*pos.current_state()),
          ply(pos.game_ply()) {
        // Eight sets by piece type, then one for each colour, pushed in a fixed order so that two
        // snapshots are compared set by set.
        for (int pt = 0; pt < 8; ++pt) sets.push_back(pos.pieces(PieceType(pt)));
        sets.push_back(pos.pieces(white));
        sets.push_back(pos.pieces(black));
    }
};

// Every field of two states that the position code writes.
void expect_same_state(const StateInfo& a, const StateInfo& b, const std::string& where) {
    // The previous link, repetition distance, halfmove clock and captured piece are not compared
    // here. A state set up from a FEN has no move history, so callers that do have one check such
    // fields themselves.
    EXPECT_EQ(a.material_key, b.material_key) << where;
    EXPECT_EQ(a.pawn_key, b.pawn_key) << where;
    EXPECT_EQ(a.minor_piece_key, b.minor_piece_key) << where;
    EXPECT_EQ(a.non_pawn_key, b.non_pawn_key) << where;
    EXPECT_EQ(a.non_pawn_material, b.non_pawn_material) << where;
    EXPECT_EQ(a.castling_rights, b.castling_rights) << where;
    EXPECT_EQ(a.ep_square, b.ep_square) << where;
    EXPECT_EQ(a.position_key, b.position_key) << where;
    EXPECT_EQ(a.checkers, b.checkers) << where;
    EXPECT_EQ(a.king_blockers, b.king_blockers) << where;
    EXPECT_EQ(a.pinning_pieces, b.pinning_pieces) << where;
    for (int pt = pawn; pt <= king; ++pt) EXPECT_EQ(a.check_squares[pt], b.check_squares[pt]) << where;
}

void expect_restored(const Snapshot& before, const Position& pos, const std::string& where) {
    const Snapshot after(pos);
    EXPECT_EQ(after.fen, before.fen) << where;
    EXPECT_EQ(after.board, before.board) << where;
    EXPECT_EQ(after.sets, before.sets) << where;
    EXPECT_EQ(after.counts, before.counts) << where;
    // This compares addresses: the unmake has to step back to the very StateInfo that was current
    // before the move.
    EXPECT_EQ(after.state, before.state) << where;
    EXPECT_EQ(after.ply, before.ply) << where;
    // The live state is compared with the earlier copy, which shows up a make-move that wrote into
    // its predecessor's state.
    expect_same_state(*pos.current_state(), before.state_copy, where);
    EXPECT_EQ(pos.current_state()->previous, before.state_copy.previous) << where;
    EXPECT_EQ(pos.current_state()->repetition_distance, before.state_copy.repetition_distance) << where;
}

// All attack relations between pieces of the position, as threat words without the flag.
std::map<ThreatWord, int> all_threats(const Position& pos) {
    // Attacker square and target square are both part of the word, so each relation is counted
    // once. check_move starts from these counts of 1 when it adds and subtracts the recorded
    // changes.
    std::map<ThreatWord, int> threats;
    const Bitboard occupied = pos.pieces();
    for (Bitboard b = occupied; b;) {
        const Square s = pop_lsb(b);
        const Piece p = pos.piece_on(s);
        // Pawn attacks depend on colour and not on occupancy; the other types are given the
        // occupied set, which is what stops a sliding piece at the first blocker.
        const Bitboard attacks =
            type_of(p) == pawn ? pawn_attacks(colour_of(p), s) : piece_attacks(type_of(p), s, occupied);
        // The occupied set holds both colours, so a piece defending its own side counts as a
        // relation too, while an attack on an empty square does not.
        for (Bitboard t = attacks & occupied; t;) {
            const Square target = pop_lsb(t);
            ++threats[make_threat_word(s, target, pos.piece_on(target), p, false)];
        }
    }
    return threats;
}

// Walks the legal move tree depth first on a single position. For each move, visit takes a
// snapshot, lets check_move make the move and leave it made, recurses, then unmakes it and
// compares the position with the snapshot.
class Walker {
  public:
    Walker(const char* fen, bool chess960) : fen_(fen) {
        // The root state has to exist before the position is set up, because set_from_fen is given
        // its address.
        states_.emplace_back();
        pos_.set_from_fen(fen, chess960, &states_.back());
    }

    // The path starts as the FEN and gains one move per ply, so a failure message holds all that
    // is needed to replay the node.
    void walk(int depth, int sweep_depth) { visit(depth, sweep_depth, fen_); }
    long nodes() const { return nodes_; }

  private:
    void check_node(bool sweep, const std::string& where) {
        PackedMove list[max_moves];
        PackedMove* end = generate_legal_moves(pos_, list);
        const std::vector<PackedMove> legal(list, end);
        EXPECT_EQ(count_legal_moves(pos_), int(legal.size())) << where;

        std::set<std::uint16_t> engine, reference;
        for (PackedMove m : legal) {
            // insert returns false when the raw value is already in the set. Without this check a
            // move generated twice would vanish in the set and the comparison below would still
            // pass.
            EXPECT_TRUE(engine.insert(m.raw()).second) << "duplicate " << move_to_uci_text(m, true) << where;
            EXPECT_TRUE(pos_.is_pseudo_legal(m)) << move_to_uci_text(m, true) << where;
            EXPECT_TRUE(pos_.is_legal(m)) << move_to_uci_text(m, true) << where;
        }
        for (PackedMove m : test::ReferenceMoves(pos_).legal()) reference.insert(m.raw());
        EXPECT_EQ(engine, reference) << where;

        // The sweep tries 65,536 values at one node, so visit asks for it only in the first
        // sweep_depth levels of the tree.
        if (!sweep) return;
        // No 16-bit value outside the list is both possible and legal.
        for (int v = 0; v < 65536; ++v) {
            const PackedMove m{std::uint16_t(v)};
            if (m.kind() == MoveKind::normal && (v >> 12)) continue;  // promotion bits on a normal move
            // The order matters: is_legal is only asked about a move that is_pseudo_legal has
            // accepted.
            const bool playable = pos_.is_pseudo_legal(m) && pos_.is_legal(m);
            EXPECT_EQ(playable, engine.count(m.raw()) == 1) << move_to_uci_text(m, true) << where;
        }
    }

    // Makes the move twice, first without and then with threat records, and leaves the second one
    // made for visit to walk on from and unmake. The threats passed in must be those of the
    // position before the move. Mover, side and king square are read first because making the move
    // changes them.
    void check_move(PackedMove m, const std::map<ThreatWord, int>& threats_before, const std::string& where) {
        const Piece mover = pos_.moved_piece(m);
        const bool gives_check = pos_.move_gives_check(m);
        const Colour us = pos_.side_to_move();
        const Square king_before = pos_.king_square(us);

        const std::uint64_t key_after = pos_.table_key_after(m);

        // The make-move without threat records, for comparison with the recorded one below.
        StateInfo plain_state;
        // This state lives on the stack, so the move is unmade before the function goes on. The
        // snapshot's state pointer is left out of the comparisons below, since the two runs use
        // different StateInfo objects.
        pos_.make_move_unrecorded(m, plain_state);
        const Snapshot plain(pos_);
        const PieceChangeRecord plain_pcr = pos_.scratch_piece_changes();
        pos_.unmake_move(m);

        PieceChangeRecord pcr;
        ThreatChangeRecord tcr;
        tcr.count = 0;
        states_.emplace_back();
        pos_.make_move(m, states_.back(), gives_check, pcr, tcr);

        // The key predicted for the prefetch is exact for plain moves that leave no en passant square.
        if (m.kind() == MoveKind::normal && pos_.ep_square() == no_square) {
            EXPECT_EQ(key_after, pos_.table_key(pos_.key())) << where;
        }

        // Both make the same position, state and piece record.
        const Snapshot recorded(pos_);
        EXPECT_EQ(recorded.fen, plain.fen) << where;
        EXPECT_EQ(recorded.board, plain.board) << where;
        EXPECT_EQ(recorded.sets, plain.sets) << where;
        EXPECT_EQ(recorded.counts, plain.counts) << where;
        EXPECT_EQ(recorded.ply, plain.ply) << where;
        expect_same_state(*pos_.current_state(), plain.state_copy, where);
        // These three fields are left out of expect_same_state but must agree here, because both
        // runs start from the same position and history.
        EXPECT_EQ(pos_.current_state()->repetition_distance, plain.state_copy.repetition_distance) << where;
        EXPECT_EQ(pos_.current_state()->halfmove_clock, plain.state_copy.halfmove_clock) << where;
        EXPECT_EQ(pos_.current_state()->captured_piece, plain.state_copy.captured_piece) << where;
        EXPECT_EQ(pcr.piece, plain_pcr.piece) << where;
        EXPECT_EQ(pcr.from, plain_pcr.from) << where;
        EXPECT_EQ(pcr.to, plain_pcr.to) << where;
        EXPECT_EQ(pcr.removed_square, plain_pcr.removed_square) << where;
        EXPECT_EQ(pcr.added_square, plain_pcr.added_square) << where;
        // The piece field is compared only when its square is set; without a square it describes
        // no change.
        if (pcr.removed_square != no_square) {
            EXPECT_EQ(pcr.removed_piece, plain_pcr.removed_piece) << where;
        }
        if (pcr.added_square != no_square) {
            EXPECT_EQ(pcr.added_piece, plain_pcr.added_piece) << where;
        }

        EXPECT_EQ(gives_check, pos_.checkers() != 0) << where;
        EXPECT_TRUE(pos_.material_key_is_consistent()) << where;
        // Setting up a second position from the FEN computes keys, material, blockers, pins and
        // check squares from nothing, which gives an independent value for each field the move
        // updated step by step.
        StateInfo fresh_state;
        Position fresh;
        fresh.set_from_fen(pos_.to_fen(), pos_.chess960(), &fresh_state);
        expect_same_state(*pos_.current_state(), fresh_state, where);

        // Piece changes.
        EXPECT_EQ(pcr.piece, mover) << where;
        EXPECT_EQ(pcr.from, m.from()) << where;
        // A promotion is recorded as the pawn leaving the board and a new piece appearing: for a
        // pawn going from a7 to a8 as a queen, from is a7, to is no_square and the added piece is
        // a queen on a8. Castling is exempt from the to and added checks in both branches.
        if (m.kind() == MoveKind::promotion) {
            EXPECT_EQ(pcr.to, no_square) << where;
            EXPECT_EQ(pcr.added_square, m.to()) << where;
            EXPECT_EQ(pcr.added_piece, make_piece(us, m.promotion_type())) << where;
        } else if (m.kind() != MoveKind::castling) {
            EXPECT_EQ(pcr.to, m.to()) << where;
            EXPECT_EQ(pcr.added_square, no_square) << where;
        }
        if (pos_.captured_piece()) {
            EXPECT_EQ(pcr.removed_piece, pos_.captured_piece()) << where;
        }

        // Threat changes: applied to the relations before the move they give exactly the
        // relations after it.
        EXPECT_FALSE(tcr.overflowed) << where;
        EXPECT_EQ(tcr.mover, us) << where;
        EXPECT_EQ(tcr.king_from, king_before) << where;
        EXPECT_EQ(tcr.king_to, pos_.king_square(us)) << where;
        // Each added word counts +1 and each removed word -1. A relation removed and added again
        // ends at 1 - 1 + 1 = 1 and stays. Removing one that was not there leaves -1, and adding
        // one twice leaves 2, so both fail the comparison.
        std::map<ThreatWord, int> threats = threats_before;
        Bitboard targets = 0, attackers = 0;
        for (std::size_t i = 0; i < tcr.count; ++i) {
            const ThreatWord w = tcr.words[i];
            // Bit 31 is the added flag and is masked off to get the map key. The low byte is the
            // attacker's square and the next byte the target's, so low bits of 0x1C0C mean
            // attacker 12 and target 28.
            const bool added = w >> 31;
            threats[w & 0x7FFFFFFFu] += added ? 1 : -1;
            if (added) {
                targets |= square_bb(Square((w >> 8) & 0xFF));
                attackers |= square_bb(Square(w & 0xFF));
            }
        }
        // Entries that cancelled out to 0 have to go, because map equality would count them as a
        // difference from the fresh map.
        std::erase_if(threats, [](const auto& entry) { return entry.second == 0; });
        EXPECT_EQ(threats, all_threats(pos_)) << where;
        EXPECT_EQ(tcr.added_targets, targets) << where;
        EXPECT_EQ(tcr.added_attackers, attackers) << where;
    }

    // The node itself is checked before the depth test, so leaves are checked too, though no moves
    // are made from them. After the first failure the walk stops, but every caller still unmakes
    // its own move on the way out.
    void visit(int depth, int sweep_depth, const std::string& path) {
        ++nodes_;
        const std::string where = " at " + path;
        check_node(sweep_depth > 0, where);
        if (::testing::Test::HasFailure() || depth == 0) return;

        // One map serves all moves of the node, since each move is unmade before the next is
        // tried.
        const auto threats = all_threats(pos_);
        PackedMove list[max_moves];
        PackedMove* end = generate_legal_moves(pos_, list);
        for (PackedMove* m = list; m != end; ++m) {
            const Snapshot before(pos_);
            const std::string next = path + " " + move_to_uci_text(*m, pos_.chess960());
            check_move(*m, threats, " after" + next);
            visit(depth - 1, sweep_depth - 1, next);
            // The unmake comes before the pop, because until then the position still points at the
            // last state in the deque.
            pos_.unmake_move(*m);
            states_.pop_back();
            expect_restored(before, pos_, " unmaking" + next);
            if (::testing::Test::HasFailure()) return;
        }
    }

    std::string fen_;
    // A deque keeps its other elements in place when one is added or removed at the end, so the
    // pointers held by the position and by the states stay valid.
    std::deque<StateInfo> states_;
    Position pos_;
    long nodes_ = 0;
};

struct WalkCase {
    const char* fen;
    bool chess960;
    int depth;
};

class WalkProperty : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkProperty, EveryNodeKeepsItsInvariants) {
    Walker w(GetParam().fen, GetParam().chess960);
    // A sweep depth of 1 sweeps the root only: its children get 0.
    w.walk(GetParam().depth, 1);
    // The root alone counts as 1, so this fails if no move was ever walked.
    EXPECT_GT(w.nodes(), 1);
}

// Depths are kept small because the tree multiplies with each ply; the position with few men can
// go to 4. The FEN with f6 starts with an en passant square, the one with PPPk4 has pawns of both
// sides one step from promotion, and the last three name castling rooks by file.
INSTANTIATE_TEST_SUITE_P(
    Positions, WalkProperty,
    ::testing::Values(WalkCase{test::start_fen, false, 3},
                      WalkCase{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false,
                               2},
                      WalkCase{"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 4},
                      WalkCase{"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, 2},
                      WalkCase{"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 2},
                      WalkCase{"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, 3},
                      WalkCase{"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", false, 3},
                      WalkCase{"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 2},
                      WalkCase{"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true, 2},
                      WalkCase{"1r1k2r1/8/8/8/8/8/8/R1K1R3 w EAgb - 0 1", true, 3}));

}  // namespace
}  // namespace kelno
