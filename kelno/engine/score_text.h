// The UCI text of a reported score: "mate N" in moves, or "cp N" (tablebase results as
// centipawns near +-20000).
#pragma once

#include <string>

#include "kelno/search/reported_score.h"

namespace kelno {

std::string score_to_uci_text(const ReportedScore& score);

}  // namespace kelno
