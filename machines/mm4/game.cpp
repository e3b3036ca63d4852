#include "machines/mm4/game.h"

namespace brisel::mm4 {
namespace {

Mm4Front g_front{};  // the store's slots are on the heap

}  // namespace

Mm4Front& mm4_front() { return g_front; }

}  // namespace brisel::mm4
