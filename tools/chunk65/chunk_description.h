// A chunk translation's description: the shared translator description (memory map,
// entries, translate ranges, hook, instruction set, code guard) and the settings of the
// chunk scheme, read from the same text file:
//
//   chunks 8                      number of chunk functions (chunk 0 the hot one)
//   hot 0x7D08 0x5ED0 ...         seeds of the hot chunk besides the interrupt routine
//   hot_cap 3467                  most instructions the hot chunk takes
//   idle_loop 0x5ED0 0x5F3A       BRA-to-itself loops that are fast-forwarded
//   irq_tick 78125 4 55           tick n due at ceil(n x 78125 / 4), line held 55 cycles
//   irq_tick none                 no periodic interrupt
//   vector_entries yes            the reset and IRQ vectors' targets are entries too
//   machine Novag ...             the machine whose image the description is made for,
//                                 named by the refusal of another image
//
// Every other key is the shared description's (tools/translate65/description.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/chunk65/chunk_runtime.h"
#include "tools/translate65/description.h"

namespace chunk65 {

struct ChunkDescription {
    translate65::Description base;
    int chunks = 8;
    std::vector<uint16_t> hot_seeds;
    int hot_cap = 4000;
    std::vector<uint16_t> idle_loops;
    bool tick = false;
    TickRule tick_rule{1, 1, 0};
    bool vector_entries = false;
    std::string machine;
};

// Parses a description for an image (the file's bytes, which lie at the description's
// image base: the vectors' targets are read from it); on failure nullopt and error.
std::optional<ChunkDescription> parse_chunk_description(const std::string& text,
                                                        const std::vector<uint8_t>& image,
                                                        std::string& error);

}  // namespace chunk65
