// Test helpers: boards from FEN text, move lists as texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/fen.h"
#include "toolkit/rules.h"

namespace board_text {

inline toolkit::RulesBoard from_fen(const std::string& fen) {
    toolkit::RulesBoard board{};
    toolkit::FenReport report{};
    EXPECT_EQ(toolkit::rules_read_fen_text(&board, fen.c_str(), &report), 1) << fen << ": " << report.text;
    return board;
}

// A board set square by square from a placement, White to move, without the FEN door's
// checks: for the generator on boards no game reaches (the door refuses them).
inline toolkit::RulesBoard unchecked_board(const std::string& placement) {
    static constexpr char letters[] = "PNBRQK";
    toolkit::RulesBoard board{};
    board.side = 1;
    board.ep_square = -1;
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const bool white = c >= 'A' && c <= 'Z';
            const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
            const int code = static_cast<int>(std::string(letters).find(upper)) + 1;
            board.squares[rank * 8 + file++] = static_cast<std::int8_t>(white ? code : -code);
        }
    }
    return board;
}

inline std::vector<std::string> legal_moves(const toolkit::RulesBoard& board) {
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    int count = toolkit::rules_generate_moves(&board, list);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[toolkit::rules_move_text_room];
        toolkit::rules_move_text(&list[i], text);
        texts.emplace_back(text);
    }
    return texts;
}

inline std::vector<std::string> split(const std::string& words) {
    std::vector<std::string> out;
    std::string word;
    for (char c : words) {
        if (c == ' ' || c == ',') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

}  // namespace board_text
