// The Forte A's front-end state: the received position, the front state over its
// instantane (record FEN, powered-on, the game held, power-on instantane, the store), the
// speed factor and the ROM file path.
#pragma once

#include "machines/common/front_state.h"
#include "machines/common/received_position.h"
#include "machines/common/uci_main.h"
#include "machines/fortea/instantane.h"
#include "machines/fortea/unit_io.h"

namespace brisel::fortea {

using FaFront = machines::FrontState<FaInstantane>;

FaFront& fa_front();
machines::ReceivedPosition& fa_received();
double& fa_speed();
machines::RomPath& fa_rom_path();

// Back to the state of process start (the store keeps its allocation, emptied).
void fa_front_reset();

}  // namespace brisel::fortea
