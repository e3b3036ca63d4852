// The per-game snapshot store ("instantane" store) of a machine unit: one machine state
// before the first entered move and after each entered move of the last replay, with the
// move texts between them, so that a position sharing leading moves with that replay is
// reached by restoring a slot and entering only the rest.
//
// The slots live on the heap, allocated once on first need and never freed (the units are
// process-long). The count governs which slots are usable.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace brisel::machines {

inline constexpr int kGameMoves = 1200;  // moves a game holds at most
inline constexpr int kMoveTextRoom = 6;  // five characters and the terminator
inline constexpr int kFenTextRoom = 100;

// FenRoom: the room of the FEN text the stored game starts from (the unit's FEN room).
template <class Snapshot, size_t FenRoom = kFenTextRoom>
class SnapshotStore {
  public:
    static constexpr int kSlots = kGameMoves + 1;

    bool exists() const { return slots_ != nullptr; }

    // Allocates the slots when not done yet; false when the allocation failed.
    bool ensure() {
        if (slots_ == nullptr) {
            slots_ = new (std::nothrow) Snapshot[kSlots];
            count = 0;
        }
        return slots_ != nullptr;
    }

    Snapshot& slot(int index) { return slots_[index]; }

    // Slot 0 holds the state from which the first stored move was entered; slot i + 1 the
    // state after move_text(i).
    const char* move_text(int index) const { return move_texts_[index]; }
    void set_move_text(int index, const char* text) {
        std::strncpy(move_texts_[index], text, kMoveTextRoom - 1);
        move_texts_[index][kMoveTextRoom - 1] = '\0';
    }

    const char* fen() const { return fen_; }
    void set_fen(const char* text) {
        std::strncpy(fen_, text, FenRoom - 1);
        fen_[FenRoom - 1] = '\0';
    }

    // Number of leading moves of `moves` (at most `move_count`) equal to the stored move
    // texts, at most count - 1 so that the slot after them exists.
    int common_prefix(const char (*moves)[kMoveTextRoom], int move_count) const {
        int n = 0;
        while (n < move_count && n < count - 1 && std::strcmp(moves[n], move_texts_[n]) == 0) ++n;
        return n;
    }

    int count = 0;  // slots 0 .. count - 1 are usable; 0 = empty

  private:
    Snapshot* slots_ = nullptr;
    char move_texts_[kGameMoves][kMoveTextRoom] = {};
    char fen_[FenRoom] = {};
};

}  // namespace brisel::machines
