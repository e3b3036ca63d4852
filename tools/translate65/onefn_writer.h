// The one-function scheme of translate65 ("scheme onefn" in a description): every
// translated block of an image inside one run function built on onefn_frame.inc, entered
// through a table of 32-bit label offsets over the lowest..highest native PC and an
// 8 KB entry bitmap.
//
// Blocks are linear: from a leader along the fall-through path through conditional
// branches taken as not taken, up to and including the first JSR, JMP, BRA, RTS or RTI,
// or up to the instruction before the next leader. Each block has a fused form (one test
// of cycles + B against the limit, B = the worst costs of every instruction but the last)
// and a stepped form (one test per instruction); the table enters a block's head at its
// fused form and any other instruction at its place in the stepped form. Transfers to
// fixed targets jump straight to the target's entry (to the fallback loop when it has no
// native code); RTS, RTI and the indirect jumps go through the dispatch.
//
// Settings of the scheme, besides the shared ones (description.h):
//   scheme onefn                  selects this back end
//   binding brisel::parex::Binding  the binding type (onefn_frame.h)
//   glue machines/parex/glue.h    the header that declares it
//   function parex_run_translated the run function's name (default <prefix>_run_translated)
//   vector 0xFFFE                 the interrupt the common exit takes in line (its word in the
//                                 image is built into the code)
//   vector_entries 0xFFFC 0xFFFE  the targets of these vectors are entries too
//   leader 0xC8A0 ...             forced block heads (the hook PC always is one)
//   flags split|packed            P kept as split holders (default) or packed in one byte
//   fused yes|no                  no: no fused forms; the table enters every instruction at
//                                 its own unit (budget test, operation, cost, continuation)
//   machine Quorvelle Varlo65 C   the machine named when a check below fails
//   expect_native 9990            the checks of the translation of the one image it is
//   expect_table 0x8000-0xFE52    made for: native PCs, their lowest and highest, and the
//   expect_run 0x8013-0xB096 6021 native instructions inside a range, and the table's
//   expect_slots 32339 22349      slots, of them those that lead to the fallback loop
// The scheme fixes blocks linear, no return prediction, no fall-through heads, and translates
// read-modify-write instructions wherever they point (rmw_off_ram yes): on ROM and on module
// addresses the flags and the cost only, on the bus one read and then one write.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/translate65/block.h"
#include "tools/translate65/coverage.h"
#include "tools/translate65/description.h"

namespace translate65::onefn {

struct OnefnDescription {
    Description base;
    std::string binding;
    std::string glue;
    std::string function;
    uint16_t vector = 0xFFFE;
    std::vector<uint16_t> leaders;
    bool packed = false;  // "flags packed": P in one byte (packed_flags.h)
    bool fused = true;    // "fused no": every instruction a unit of its own, no fused forms
    // What the translation of the one image it is made for must come to (checked by
    // make_onefn_plan, which fails naming the machine otherwise).
    std::string machine;
    int expect_native = -1;                    // native PCs
    std::optional<AddressRange> expect_table;  // lowest..highest native PC
    struct RunCount {
        AddressRange range;
        int instructions;
    };
    std::vector<RunCount> expect_runs;  // native instructions inside each range
    int expect_slots = -1;              // DispatchTable slots (lowest..highest)
    int expect_fallback = -1;           // of them, those that lead to the fallback loop
};

// True when the description's text selects this scheme ("scheme onefn").
bool selects_onefn(const std::string& text);

// Parses a description for an image (the file's bytes at the image base, for the vector
// entries); nullopt with "line N: what" on failure.
std::optional<OnefnDescription> parse_onefn_description(const std::string& text,
                                                        const std::vector<uint8_t>& image,
                                                        std::string& error);

struct OnefnPlan {
    Coverage coverage;
    std::vector<Block> blocks;         // in ascending head order
    std::vector<int32_t> block_of;     // 65,536 entries: the block holding the PC, -1
    std::bitset<0x10000> native;       // PCs with native code
    uint16_t lowest = 0, highest = 0;  // the table's range (0, 0 with no native code)
    uint16_t vector_target = 0;        // the in-line interrupt's entry
    bool has_native() const { return native.any(); }
};

// Coverage and blocks: every native PC in exactly one block, every block head a leader.
OnefnPlan make_onefn_plan(const OnefnDescription& d, const std::vector<uint8_t>& image, std::string& error,
                          bool& ok);

struct OnefnSources {
    std::string header;  // <prefix>_onefn.h
    std::string source;  // <prefix>_onefn.cpp
    std::string summary;
    int blocks = 0, multi_blocks = 0, longest = 0, max_bound = 0;
};

OnefnSources write_onefn(const OnefnDescription& d, const OnefnPlan& plan);

// The files written, in a fixed order: header, source, summary.
std::vector<std::string> onefn_file_names(const std::string& prefix);

}  // namespace translate65::onefn
