// The kelno executable: the judge engine on its own, driven by its UCI command loop.
#include "kelno/engine/uci_loop.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/position_keys.h"

int main(int argc, char** argv) {
    kelno::bitboard_tables_init();
    kelno::position_keys_init();
    kelno::UCIEngine uci(argc, argv);
    uci.command_loop();
    return 0;
}
