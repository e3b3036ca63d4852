#include "kelno/search/fen_check.h"

#include <string>

#include "toolkit/fen_check.h"

namespace kelno {

// The engine's doors and the front ends share one check (toolkit/fen_check.h).
FenCheck check_fen(std::string_view fen, bool chess960) {
    const std::string text(fen);
    toolkit::FenVerdict verdict;
    if (toolkit::fen_check(text.c_str(), chess960, &verdict)) return {true, {}, verdict.fen, verdict.note};
    return {false, verdict.reason, {}, {}};
}

}  // namespace kelno
