#include "machines/corona/game.h"

namespace brisel::corona {
namespace {

CorFront g_front{};  // the store's slots are on the heap

}  // namespace

CorFront& cor_front() { return g_front; }

}  // namespace brisel::corona
