// The answer of a machine unit whose machine gave no usable move: the first legal move, in
// the order of the rules board's generator, with the texts the units report it with.
#pragma once

#include "toolkit/rules.h"

namespace brisel::machines {

inline constexpr const char* kFallbackJournal = "COUP DE SECOURS %s";
inline constexpr const char* kFallbackInfo =
    "info string coup de secours (premier coup legal) : la machine n'a pas repondu";

// A machine whose every power-on failed though its image was accepted: the image may be
// another machine's. The line begins alike for every unit, so that the ensemble can
// journal it; then "%s" the file, "%s" the machine, "%s" what every power-on missed.
inline constexpr const char* kImageDoubtStart = "info string image peut-etre autre que le micrologiciel";
inline constexpr const char* kImageDoubtInfo =
    "info string image peut-etre autre que le micrologiciel (%s attendu : %s) : %s a chaque demarrage";

// 1 with *move set to the first legal move of the board; 0 when there is none.
int first_legal_move(const toolkit::RulesBoard& board, toolkit::RulesMove* move);

}  // namespace brisel::machines
