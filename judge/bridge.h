#pragma once
// The ensemble's door to the judge engine: one start call and one judgement per move.
#include <atomic>
#include <cstdint>

// Starts the judge engine once (one search thread, hash_mb megabytes of hash, networks from
// KELNO_RESEAUX or built in). True when the judge is ready; false with a printable message
// in err (cut to err_len bytes). Networks in KELNO_RESEAUX that cannot be read are refused
// and the built-in ones stay: the judge is then ready, and err holds a one-line note that
// says so (empty when there is nothing to say).
bool kl_demarrer(const char* program_path, int hash_mb, char* err, int err_len);

// Judges one position: position ("startpos", null or a FEN), the moves played from it and
// the candidate moves (UCI texts separated by white space; no candidate means all legal
// moves), searched for movetime_ms. Returns 1 with a best move in best_move_out (8 bytes)
// and the depth, centipawns, mate distance in moves and PV of its search; 0 when the judge
// gave no move (0 at once, touching nothing, when no judge was started).
int kl_arbitrer(const char* position, const char* moves, const char* candidates, int movetime_ms,
                char* best_move_out, std::int32_t* depth_out, std::int32_t* score_cp_out,
                std::int32_t* mate_out, char* pv_out, int pv_len);

// The flag every later judgement watches while it searches (null: none): once it is not 0,
// the search ends as soon as its first iteration has reported, and the judgement returns
// that move at once instead of searching its whole time. The ensemble gives its stop flag,
// which its input reader sets on "stop" and "quit" from another thread.
void kl_drapeau_arret(const std::atomic<std::int32_t>* flag);
