/*
 * Reads the firmware's variables straight from g_varlo.memory, without running the machine, so the
 * values are those left by its last run. The larger readings turn the firmware's 0x88 squares and
 * piece codes into the rules toolkit's terms. The principal variation is replayed on a copy of the
 * board, so the caller's position is untouched.
 */
#include "machines/varlo65/ram.h"

#include <cstdio>
#include <cstring>

#include "machines/varlo65/machine.h"

namespace brisel::varlo65 {

uint8_t varlo_ram(uint16_t address) { return g_varlo.memory[address]; }

int varlo_state() { return g_varlo.memory[kRamState]; }

int varlo_side_byte() { return g_varlo.memory[kRamSide]; }

uint32_t varlo_nodes() {
    const uint8_t* n = g_varlo.memory + kRamNodes;
    // Each byte is widened before its shift, so the top one can't run into a sign bit. Bytes 10 27
    // 00 00 (hex) give 10,000.
    return static_cast<uint32_t>(n[0]) | static_cast<uint32_t>(n[1]) << 8 |
           static_cast<uint32_t>(n[2]) << 16 | static_cast<uint32_t>(n[3]) << 24;
}

int varlo_board_matches(const toolkit::RulesBoard& board) {
    for (int s = 0; s < 64; ++s) {
        const int c = board.squares[s];
        // Black pieces are negative on the rules board: -5 is expected as 13. Square 28 is read at
        // 0x0300 + 16 * 3 + 4 = 0x0334.
        const int expected = c == 0 ? 0 : c > 0 ? c : -c + 8;
        if (varlo_ram(static_cast<uint16_t>(kRamBoard + 16 * (s >> 3) + (s & 7))) != expected) return 0;
    }
    const int side = board.side == 0 ? 8 : 0;
    return varlo_side_byte() == side ? 1 : 0;
}

int varlo_read_pv(VarloPv* pv, const toolkit::RulesBoard& board) {
    std::memset(pv, 0, sizeof *pv);
    const int n = varlo_ram(kRamPvLength);
    // An empty or impossible length leaves pv all zero, depth and score included.
    if (n == 0 || n > kPvRoom) return 0;
    pv->depth = varlo_ram(kRamDepth);
    // The cast restores the sign: 9C FF (hex) is 0xFF9C, or -100.
    pv->score = static_cast<int16_t>(varlo_ram(kRamScore) | varlo_ram(kRamScore + 1) << 8);
    // Each move is legal only after those before it, so they are played in turn on this copy.
    toolkit::RulesBoard b = board;
    for (int i = 0; i < n; ++i) {
        const uint8_t from = varlo_ram(static_cast<uint16_t>(kRamPv + 2 * i));
        const uint8_t to = varlo_ram(static_cast<uint16_t>(kRamPv + 2 * i + 1));
        // One test covers both bytes and keeps the letters within a-h and 1-8; 0x14 becomes "e2".
        if (((from | to) & 0x88) != 0) break;
        char text[6] = {static_cast<char>('a' + (from & 7)),
                        static_cast<char>('1' + (from >> 4)),
                        static_cast<char>('a' + (to & 7)),
                        static_cast<char>('1' + (to >> 4)),
                        '\0',
                        '\0'};
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(&b, text, &move)) {
            text[4] = 'q';  // the PV carries no promotion piece: a queen is meant
            if (!toolkit::rules_find_move(&b, text, &move)) break;
        }
        toolkit::rules_move_text(&move, pv->moves[pv->count]);
        ++pv->count;
        toolkit::rules_make_move(&b, &move);
    }
    return pv->count > 0 ? 1 : 0;
}

void varlo_score_text(char** cursor, int score) {
    int written;
    // 29,997 gives (30,001 - 29,997) / 2 = mate 2.
    if (score > 29900 || score < -29900) {
        // Scores at 30,000 and beyond would give a distance of 0 or less: a mate is at
        // least one move away.
        int distance = ((score > 0 ? 30001 - score : score + 30001)) / 2;
        if (distance < 1) distance = 1;
        written = std::snprintf(*cursor, 32, score > 0 ? " score mate %d" : " score mate -%d", distance);
    } else {
        written = std::snprintf(*cursor, 32, " score cp %d", score);
    }
    *cursor += written;
}

}  // namespace brisel::varlo65
