// A machine's translation description: everything the generator needs to know about one
// handler-table machine besides its image. One text file per machine, read at build time.
//
// Format: one setting per line, "key value...", '#' starts a comment. Numbers are decimal
// or 0x-hexadecimal; an address range is "first-last" (inclusive) or one address.
//
//   prefix vic                      handler and glue names: vic_pc_a848, vic_bus_read, ...
//   namespace brisel::victoria      C++ namespace of the generated code and of the glue
//   image_base 0x8000               emulated address of the image file's first byte
//   ram 0x0000-0x0FFF               read and written in the memory image
//   ram_mask 0x1FFF                 RAM repeats: an access at a RAM address reaches the
//                                   image at address & mask (default 0xFFFF, no mirror)
//   rom 0x8000-0xFFFF               read in the image; writes there change nothing
//                                   (every other address is bus side: reached through the bus)
//   hook 0xA91D                     node-counter PC
//   irq_pending_test yes|no         exit after CLI/PLP that unmask a pending IRQ
//   exit_request_test yes|no        exit after a bus write that raised the exit request
//   return_prediction yes|no        fused blocks run on into called routines
//   ram_call_test yes|no            a JSR into RAM inside a block tests the byte at its target:
//                                   an RTS there runs as a 12-cycle pair and the block goes on;
//                                   anything else hands over to the interpreter at the target
//   blocks trace|linear             trace: paths through other heads; linear: address order
//                                   up to the next head (the first-generation rule)
//   fallthrough_heads yes|no        start blocks after every conditional branch too
//   rti_dispatch yes|no             RTI goes on through the table copy at the pulled PC
//                                   (no: it leaves through the exit stub)
//   sweep yes|no                    translate every instruction boundary of each translate
//                                   range, decoded in address order from its first address
//   max_block 100                   instructions per fused block
//   max_heads_passed 8              other block heads a trace may run through
//   max_inline_depth 4              nested calls a trace may run into
//   instruction_set cmos|nmos       nmos: 65C02-only opcodes are always interpreted
//   follow_pointers yes|no         also start at the image's initial value of each JMP (ind)
//                                   pointer (more coverage only; the jump still dispatches)
//   guard_code_writes yes|no        instructions that the code itself may overwrite (constant
//                                   or indexed stores into their bytes) are always interpreted
//   rmw_off_ram yes|no              read-modify-write instructions whose addresses may leave RAM:
//                                   yes, translated (on ROM flags and cost only, on the bus one
//                                   read then one write); no, always interpreted (the default)
//   files 16                        number of hot and of cold source files written
//   banks 1                         ROM banks, each with its own table (then: bank N sections)
//   bank 0                          settings below, up to the next "bank", are this bank's:
//   image_offset 0                  offset of the bank's bytes in the image file
//   image_size 32768                bytes of the bank (default: the rest of the file)
//   translate 0x8000-0xFFFF         where instructions may be translated
//   entry 0xFF00 0xFF10 ...         where static control flow starts
//   interpret 0xAF19 ...            always interpreted
//   follow_taken 0xA915 ...         fused blocks continue on the taken side of these branches
//   hook 0xA91D                     per bank (the node counter counts only in this bank)
//   expect_translated 11163         what the bank's translation of the one image the
//   expect_table 0x8000-0xFFD6      description is made for comes to: translated instructions,
//   expect_stubs 54373              their lowest and highest PC, and the table's entries that
//                                   are the untranslated-PC stub (check_expected_figures)
//   machine Conchess Plymate Victoria   the machine named when such a check fails
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace translate65 {

struct AddressRange {
    uint16_t first = 0;
    uint16_t last = 0;
    bool contains(uint32_t a) const { return a >= first && a <= last; }
};

struct BankDescription {
    uint32_t image_offset = 0;
    std::optional<uint32_t> image_size;
    std::vector<AddressRange> translate;
    std::vector<uint16_t> entries;
    std::vector<uint16_t> interpret;
    std::vector<uint16_t> follow_taken;
    std::optional<uint16_t> hook;
    // The figures of the image the description is made for (-1 or empty: not checked).
    int expect_translated = -1;
    std::optional<AddressRange> expect_table;
    int expect_stubs = -1;
};

enum class BlockStyle { Trace, Linear };

struct Description {
    std::string machine;  // named by the checks of the image's figures (default: the prefix)
    std::string prefix;
    std::string name_space;
    uint16_t image_base = 0;
    std::vector<AddressRange> ram;
    std::vector<AddressRange> rom;
    uint16_t ram_mask = 0xFFFF;  // a RAM access reaches memory[address & ram_mask]
    bool irq_pending_test = true;
    bool exit_request_test = true;
    bool return_prediction = true;
    bool ram_call_test = false;
    BlockStyle blocks = BlockStyle::Trace;
    bool fallthrough_heads = true;
    bool rti_dispatch = false;
    bool sweep = false;
    int max_block = 100;
    int max_heads_passed = 8;
    int max_inline_depth = 4;
    bool cmos = true;
    bool guard_code_writes = false;
    bool follow_pointers = false;
    bool rmw_off_ram = false;
    int files = 8;
    std::vector<BankDescription> banks;  // one per ROM bank; at least one

    bool in_ram(uint32_t a) const;
    bool in_rom(uint32_t a) const;
    // Bus side: neither RAM nor ROM; reached only through the bus or the interpreter.
    bool on_bus(uint32_t a) const { return !in_ram(a) && !in_rom(a); }
};

// Parses a description; on failure returns nullopt and sets error to "line N: what".
std::optional<Description> parse_description(const std::string& text, std::string& error);

}  // namespace translate65
