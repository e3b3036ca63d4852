// translate65_onefn_programs: writes the one-function scheme's generated test images with
// their descriptions: random programs on a mirrored-RAM map (RAM 0x0000-0x1FFF repeated at
// 0x2000-0x3FFF, bus side 0x4000-0x7FFF, ROM 0x8000-0xFFFF) and the worked examples on the
// same map (onefn_examples.bin, its description kept in the source tree); each random
// program has a second description with P packed and one unit per instruction; and every
// opcode in slots of its own (onefn_opcodes.bin, onefn_opcodes_packed.t65).
//
//   translate65_onefn_programs --output-dir DIR --count N
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/translate65/programs/assembler.h"
#include "tools/translate65/programs/random_program.h"

namespace {

using translate65::programs::Assembler;

bool write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// The worked examples, 32 KB at 0x8000:
//   0x8000 reset: LDX #$FF, TXS, CLI, JMP 0xC8A0
//   0xC8A0 main loop (the hook): INC $30, JSR each example, then back to 0xC8A0 by an RTS
//          (through the dispatch)
//   0xC000 LDA $40, CMP $0200,Y, BNE 0xC020, ADC #1, JSR 0xC040 (bound 13), RTS
//   0xC110 LDA #1, STA $50, LDA #2, STA $51, RTS; 0xC100 returns into it at 0xC114
//   0xC200 SEI, a loop of 256 DEX/BNE (a masked stretch longer than a window), CLI, RTS
//   0xC3E0 decimal ADC, a page-crossing indexed read, a taken branch to another page
//   0xD000 interrupt routine: PHA, INC $E0, PLA, RTI (returns well inside a window)
bool examples(std::vector<uint8_t>& rom, std::string& error) {
    std::vector<uint8_t> m(0x10000, 0xEA);
    Assembler as(m);
    as.org(0x8000);
    as.op(0xA2, 0xFF);
    as.op(0x9A);
    as.op(0x58);
    as.op16(0x4C, 0xC8A0);
    as.org(0xC8A0);
    as.op(0xE6, 0x30);
    as.op16(0x20, 0xC000);
    as.op16(0x20, 0xC110);
    as.op16(0x20, 0xC100);
    as.op16(0x20, 0xC200);
    as.op16(0x20, 0xC3E0);
    as.op(0xC8);  // INY
    as.op(0xA9, 0xC8);
    as.op(0x48);
    as.op(0xA9, 0x9F);
    as.op(0x48);
    as.op(0x60);  // RTS to 0xC8A0
    as.org(0xC000);
    as.op(0xA5, 0x40);
    as.op16(0xD9, 0x0200);
    as.branch(0xD0, "ne");
    as.op(0x69, 0x01);
    as.op16(0x20, 0xC040);
    as.op(0x60);
    as.org(0xC020);
    as.label("ne");
    as.op(0xE6, 0x43);
    as.op(0x60);
    as.org(0xC040);
    as.op(0x85, 0x41);
    as.op(0xE6, 0x42);
    as.op(0x60);
    as.org(0xC100);
    as.op(0xA9, 0xC1);
    as.op(0x48);
    as.op(0xA9, 0x13);
    as.op(0x48);
    as.op(0x60);  // into 0xC114
    as.org(0xC110);
    as.op(0xA9, 0x01);
    as.op(0x85, 0x50);
    as.op(0xA9, 0x02);
    as.op(0x85, 0x51);
    as.op(0x60);
    as.org(0xC200);
    as.op(0x78);
    as.op(0xA2, 0x00);
    as.label("masked");
    as.op(0xCA);
    as.branch(0xD0, "masked");
    as.op(0x58);
    as.op(0x60);
    as.org(0xC3E0);
    as.op(0xF8);
    as.op(0x18);
    as.op(0xA9, 0x19);
    as.op(0x69, 0x01);
    as.op(0xD8);
    as.op(0xA2, 0xF0);
    as.op16(0xBD, 0x02F0);  // LDA $02F0,X: 0x03E0, another page
    as.op16(0x9D, 0x02F0);
    as.op(0xC9, 0x00);
    as.branch(0xD0, "far");
    as.op(0x60);
    as.org(0xC440);
    as.label("far");
    as.op(0xE6, 0x44);
    as.op(0x60);
    as.org(0xD000);
    as.op(0x48);
    as.op(0xE6, 0xE0);
    as.op(0x68);
    as.op(0x40);
    if (!as.resolve(error)) return false;
    m[0xFFFC] = 0x00;
    m[0xFFFD] = 0x80;
    m[0xFFFE] = 0x00;
    m[0xFFFF] = 0xD0;
    rom.assign(m.begin() + 0x8000, m.end());
    return true;
}

// Every opcode in four copies, one 8-byte slot each at 0x8000 + 8 * (256 * copy + opcode):
// the opcode, two operand bytes, five NOPs. The copies' operands (0x40 0x03, 0xC0 0x3F,
// 0x40 0x50, 0xF0 0x90) put absolute addresses in RAM, across the end of RAM into the bus
// side, on the bus side and in ROM inside the image, and zero-page indexes across the end of
// the page. The description, with P packed and one unit per instruction, enters every slot.
void opcode_slots(std::vector<uint8_t>& rom, std::string& description) {
    static const uint8_t kOperands[4][2] = {{0x40, 0x03}, {0xC0, 0x3F}, {0x40, 0x50}, {0xF0, 0x90}};
    std::vector<uint8_t> m(0x10000, 0xEA);
    description =
        "# Generated: every opcode in four copies, P packed, one unit per instruction\nscheme onefn\n"
        "prefix popcodes\nnamespace translate65::packed_tests::popcodes\nbinding "
        "translate65::packed_tests::OpcodesUnit::Binding\nglue tools/translate65/tests/packed_glue.h\n"
        "flags packed\nfused no\nimage_base 0x8000\nram 0x0000-0x3FFF\nram_mask 0x1FFF\nrom "
        "0x8000-0xFFFF\nvector 0xFFFE\nvector_entries 0xFFFC 0xFFFE\nbank 0\ntranslate 0x8000-0x9FFF\n";
    for (unsigned copy = 0; copy < 4; ++copy) {
        description += "entry";
        for (unsigned op = 0; op < 256; ++op) {
            const unsigned at = 0x8000 + 8 * (256 * copy + op);
            m[at] = static_cast<uint8_t>(op);
            m[at + 1] = kOperands[copy][0];
            m[at + 2] = kOperands[copy][1];
            description.push_back(' ');
            description.append(hex(at));
        }
        description += "\n";
    }
    for (unsigned v = 0xFFFA; v < 0x10000; v += 2) {
        m[v] = 0x00;
        m[v + 1] = 0x80;
    }
    rom.assign(m.begin() + 0x8000, m.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    int count = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--output-dir")
            dir = argv[i + 1];
        else if (arg == "--count")
            count = std::atoi(argv[i + 1]);
    }
    if (dir.empty() || count < 0 || count > 100) {
        std::fprintf(stderr, "usage: translate65_onefn_programs --output-dir DIR --count N (0-100)\n");
        return 2;
    }
    std::string error;
    for (int k = 0; k < count; ++k) {
        translate65::programs::GeneratedProgram p;
        translate65::programs::ProgramMap map;
        map.bus_first = 0x4000;
        if (!translate65::programs::make_random_program(3000 + static_cast<uint64_t>(k), map, p, error)) {
            std::fprintf(stderr, "translate65_onefn_programs: program %d: %s\n", k, error.c_str());
            return 1;
        }
        const std::string n = std::to_string(k);
        // Split flags for the one-function tests, and the same program again with P packed
        // and one unit per instruction for the packed tests.
        auto describe = [&](const std::string& prefix, const std::string& tests, const std::string& glue,
                            const std::string& flags) {
            return "# Generated random test program " + n + "\nscheme onefn\nprefix " + prefix + n +
                   "\nnamespace translate65::" + tests + "::" + prefix + n +
                   "\nbinding translate65::" + tests + "::Rand" + n +
                   "Unit::Binding\nglue tools/translate65/tests/" + glue + "\n" + flags +
                   "image_base 0x8000\nram 0x0000-0x3FFF\nram_mask 0x1FFF\nrom 0x8000-0xFFFF\nvector "
                   "0xFFFE\nvector_entries 0xFFFC 0xFFFE\nbank 0\ntranslate 0x8000-0xFFFF\nhook " +
                   hex(p.hook) + "\n";
        };
        const std::string description = describe("orand", "onefn_tests", "onefn_glue.h", "");
        const std::string packed =
            describe("prand", "packed_tests", "packed_glue.h", "flags packed\nfused no\n");
        if (!write(dir + "/onefn_rand_" + n + ".bin", p.rom.data(), p.rom.size()) ||
            !write(dir + "/onefn_rand_" + n + ".t65", description.data(), description.size()) ||
            !write(dir + "/onefn_rand_" + n + "_packed.t65", packed.data(), packed.size())) {
            std::fprintf(stderr, "translate65_onefn_programs: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> slots;
    std::string slots_description;
    opcode_slots(slots, slots_description);
    if (!write(dir + "/onefn_opcodes.bin", slots.data(), slots.size()) ||
        !write(dir + "/onefn_opcodes_packed.t65", slots_description.data(), slots_description.size())) {
        std::fprintf(stderr, "translate65_onefn_programs: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::vector<uint8_t> ex;
    if (!examples(ex, error) || !write(dir + "/onefn_examples.bin", ex.data(), ex.size())) {
        std::fprintf(stderr, "translate65_onefn_programs: examples: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
