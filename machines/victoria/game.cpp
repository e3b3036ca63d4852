/*
 * Owns the single front-end state shared by the whole unit.
 */
#include "machines/victoria/game.h"

namespace brisel::victoria {
namespace {

VicFront g_front{};

}  // namespace

VicFront& vic_front() { return g_front; }

}  // namespace brisel::victoria
