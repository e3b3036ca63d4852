#include "machines/modena/game.h"

namespace brisel::modena {
namespace {

ModFront g_front{};  // the chain's slots are on the heap

}  // namespace

ModFront& mod_front() { return g_front; }

}  // namespace brisel::modena
