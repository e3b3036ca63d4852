// Static control-flow coverage of one ROM bank: the translated instructions reached from
// the entry points, which of them are always interpreted, and which head a fused block.
// This is the front half that every 65C02 translation back end shares.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/translate65/decoder.h"
#include "tools/translate65/description.h"

namespace translate65 {

struct Coverage {
    std::vector<uint8_t> memory;            // the 64 KB view the code was decoded from
    std::bitset<0x10000> translated;        // the first byte of a translated instruction
    std::bitset<0x10000> interpret_always;  // translated PCs whose entry hands over every time
    std::bitset<0x10000> head;              // translated PCs that head a fused block
    std::bitset<0x10000> mandatory_head;    // entry points, targets and return addresses
    std::vector<uint16_t> pcs;              // translated PCs in ascending order
    int overlapping = 0;                    // translated instructions whose bytes overlap another's

    Instruction at(uint16_t pc) const { return decode(memory.data(), pc); }
    // Translated and performed by translated code (not an always-interpreted entry).
    bool performed(uint32_t pc) const { return pc < 0x10000 && translated[pc] && !interpret_always[pc]; }
};

// Follows static control flow from the bank's entry points.
Coverage compute_coverage(const Description& d, const BankDescription& bank, std::vector<uint8_t> memory64k);

// What the user can do when a translator refuses an image as not the one its description
// is made for, in the words of the ingest tool's own refusal: the image's file, "Put the
// right image there, or remove the file to build <who> as absent." (two lines, no end).
std::string image_way_out(const std::string& who, const std::string& image_path);

// The checks of the bank's expect_* figures: false, with a message that names the machine
// and says that the image is not the one the description is made for, when one differs.
bool check_expected_figures(const Description& d, const BankDescription& bank, const Coverage& c,
                            std::string& error);

// Builds the 64 KB view of a bank: zero everywhere but the bank's bytes at the image base.
// Returns false with a message when the image does not fit.
bool bank_view(const Description& d, const BankDescription& bank, const std::vector<uint8_t>& image,
               std::vector<uint8_t>& view, std::string& error);

}  // namespace translate65
