// STAND-IN for the judge bridge, until the bridge to the embedded engine is built: this
// file is replaced by the real bridge, which keeps the declarations of judge/bridge.h.
// It starts nothing and never gives a move, so the ensemble's own rules decide: the
// first proposal in table order among several, the one-ply safety rule when there is none.
#include "judge/bridge.h"

bool kl_demarrer(const char* /*program_path*/, int /*hash_mb*/, char* /*err*/, int /*err_len*/) {
    return true;  // nothing to load, so nothing to report
}

int kl_arbitrer(const char* /*position*/, const char* /*moves*/, const char* /*candidates*/,
                int /*movetime_ms*/, char* /*best_move_out*/, std::int32_t* /*depth_out*/,
                std::int32_t* /*score_cp_out*/, std::int32_t* /*mate_out*/, char* /*pv_out*/,
                int /*pv_len*/) {
    return 0;  // no judge: no output is touched
}
