// Every opcode against the instruction-set map: mnemonic, addressing mode, base cycles,
// length, and the shape of its bus accesses (fetches, pointer reads, data accesses).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu65/opcode_table.h"
#include "cpu65/tests/test_machines.h"

namespace cpu65::test {
namespace {

// Rows by high nibble, columns by low nibble: "mnemonic [mode] cycles".
const char* const kMap[16] = {
    "BRK 7 | ORA (zp,X) 6 | NOP2 2 | NOP1 1 | TSB zp 5 | ORA zp 3 | ASL zp 5 | RMB0 zp 5 | PHP 3 | ORA # 2 | "
    "ASL A 2 | NOP1 1 | TSB abs 6 | ORA abs 4 | ASL abs 6 | BBR0 zp,rel 5",
    "BPL rel 2 | ORA (zp),Y 5 | ORA (zp) 5 | NOP1 1 | TRB zp 5 | ORA zp,X 4 | ASL zp,X 6 | RMB1 zp 5 | CLC 2 "
    "| ORA abs,Y 4 | INC A 2 | NOP1 1 | TRB abs 6 | ORA abs,X 4 | ASL abs,X 7 | BBR1 zp,rel 5",
    "JSR abs 6 | AND (zp,X) 6 | NOP2 2 | NOP1 1 | BIT zp 3 | AND zp 3 | ROL zp 5 | RMB2 zp 5 | PLP 4 | AND # "
    "2 | ROL A 2 | NOP1 1 | BIT abs 4 | AND abs 4 | ROL abs 6 | BBR2 zp,rel 5",
    "BMI rel 2 | AND (zp),Y 5 | AND (zp) 5 | NOP1 1 | BIT zp,X 4 | AND zp,X 4 | ROL zp,X 6 | RMB3 zp 5 | SEC "
    "2 | AND abs,Y 4 | DEC A 2 | NOP1 1 | BIT abs,X 4 | AND abs,X 4 | ROL abs,X 7 | BBR3 zp,rel 5",
    "RTI 6 | EOR (zp,X) 6 | NOP2 2 | NOP1 1 | NOP2 2 | EOR zp 3 | LSR zp 5 | RMB4 zp 5 | PHA 3 | EOR # 2 | "
    "LSR A 2 | NOP1 1 | JMP abs 3 | EOR abs 4 | LSR abs 6 | BBR4 zp,rel 5",
    "BVC rel 2 | EOR (zp),Y 5 | EOR (zp) 5 | NOP1 1 | NOP2 2 | EOR zp,X 4 | LSR zp,X 6 | RMB5 zp 5 | CLI 2 | "
    "EOR abs,Y 4 | PHY 3 | NOP1 1 | NOP3 2 | EOR abs,X 4 | LSR abs,X 7 | BBR5 zp,rel 5",
    "RTS 6 | ADC (zp,X) 6 | NOP2 2 | NOP1 1 | STZ zp 3 | ADC zp 3 | ROR zp 5 | RMB6 zp 5 | PLA 4 | ADC # 2 | "
    "ROR A 2 | NOP1 1 | JMP (abs) 6 | ADC abs 4 | ROR abs 6 | BBR6 zp,rel 5",
    "BVS rel 2 | ADC (zp),Y 5 | ADC (zp) 5 | NOP1 1 | STZ zp,X 4 | ADC zp,X 4 | ROR zp,X 6 | RMB7 zp 5 | SEI "
    "2 | ADC abs,Y 4 | PLY 4 | NOP1 1 | JMP (abs,X) 6 | ADC abs,X 4 | ROR abs,X 7 | BBR7 zp,rel 5",
    "BRA rel 2 | STA (zp,X) 6 | NOP2 2 | NOP1 1 | STY zp 3 | STA zp 3 | STX zp 3 | SMB0 zp 5 | DEY 2 | BIT # "
    "2 | TXA 2 | NOP1 1 | STY abs 4 | STA abs 4 | STX abs 4 | BBS0 zp,rel 5",
    "BCC rel 2 | STA (zp),Y 6 | STA (zp) 5 | NOP1 1 | STY zp,X 4 | STA zp,X 4 | STX zp,Y 4 | SMB1 zp 5 | TYA "
    "2 | STA abs,Y 5 | TXS 2 | NOP1 1 | STZ abs 4 | STA abs,X 5 | STZ abs,X 5 | BBS1 zp,rel 5",
    "LDY # 2 | LDA (zp,X) 6 | LDX # 2 | NOP1 1 | LDY zp 3 | LDA zp 3 | LDX zp 3 | SMB2 zp 5 | TAY 2 | LDA # "
    "2 | TAX 2 | NOP1 1 | LDY abs 4 | LDA abs 4 | LDX abs 4 | BBS2 zp,rel 5",
    "BCS rel 2 | LDA (zp),Y 5 | LDA (zp) 5 | NOP1 1 | LDY zp,X 4 | LDA zp,X 4 | LDX zp,Y 4 | SMB3 zp 5 | CLV "
    "2 | LDA abs,Y 4 | TSX 2 | NOP1 1 | LDY abs,X 4 | LDA abs,X 4 | LDX abs,Y 4 | BBS3 zp,rel 5",
    "CPY # 2 | CMP (zp,X) 6 | NOP2 2 | NOP1 1 | CPY zp 3 | CMP zp 3 | DEC zp 5 | SMB4 zp 5 | INY 2 | CMP # 2 "
    "| DEX 2 | NOP1 1 | CPY abs 4 | CMP abs 4 | DEC abs 6 | BBS4 zp,rel 5",
    "BNE rel 2 | CMP (zp),Y 5 | CMP (zp) 5 | NOP1 1 | NOP2 2 | CMP zp,X 4 | DEC zp,X 6 | SMB5 zp 5 | CLD 2 | "
    "CMP abs,Y 4 | PHX 3 | NOP1 1 | NOP3 2 | CMP abs,X 4 | DEC abs,X 7 | BBS5 zp,rel 5",
    "CPX # 2 | SBC (zp,X) 6 | NOP2 2 | NOP1 1 | CPX zp 3 | SBC zp 3 | INC zp 5 | SMB6 zp 5 | INX 2 | SBC # 2 "
    "| NOP 2 | NOP1 1 | CPX abs 4 | SBC abs 4 | INC abs 6 | BBS6 zp,rel 5",
    "BEQ rel 2 | SBC (zp),Y 5 | SBC (zp) 5 | NOP1 1 | NOP2 2 | SBC zp,X 4 | INC zp,X 6 | SMB7 zp 5 | SED 2 | "
    "SBC abs,Y 4 | PLX 4 | NOP1 1 | NOP3 2 | SBC abs,X 4 | INC abs,X 7 | BBS7 zp,rel 5",
};

// One cell of the map. An entry's position in the parsed vector is its opcode, so the struct
// doesn't store the opcode itself.
struct MapEntry {
    std::string mnemonic;
    std::string mode;  // "" for implied and stack instructions
    // Base count only: the penalty for a page crossing or a taken branch is not part of the cell.
    int cycles;
};

// Flattens the rows in order, so entry 16 * row + column describes that opcode: row 6, column 9 is
// 0x69, "ADC # 2". A cell wrapped over two string literals is whole again here, because adjacent
// literals are joined before parsing.
std::vector<MapEntry> parse_map() {
    std::vector<MapEntry> entries;
    for (const char* row : kMap) {
        std::stringstream cells(row);
        std::string cell;
        while (std::getline(cells, cell, '|')) {
            std::stringstream words(cell);
            std::vector<std::string> w;
            for (std::string t; words >> t;) w.push_back(t);
            // Three words mean that a mode is present: "ORA (zp,X) 6" gives mode "(zp,X)", while
            // "BRK 7" has two words and gives "". A mode must therefore contain no space, and each
            // cell needs at least a mnemonic and a number, since front() and back() require a
            // non-empty vector.
            MapEntry e{w.front(), w.size() == 3 ? w[1] : "", std::stoi(w.back())};
            entries.push_back(e);
        }
    }
    return entries;
}

// Spells a Mode exactly as the map does, so the two can be compared as strings. The skip modes
// return "" like Implied, because the NOP1, NOP2 and NOP3 cells carry no mode word.
const char* mode_text(Mode m) {
    switch (m) {
        case Mode::Implied:
        case Mode::SkipOne:
        case Mode::SkipTwo:
            return "";
        case Mode::Accumulator:
            return "A";
        case Mode::Immediate:
            return "#";
        case Mode::ZeroPage:
            return "zp";
        case Mode::ZeroPageX:
            return "zp,X";
        case Mode::ZeroPageY:
            return "zp,Y";
        case Mode::Absolute:
            return "abs";
        case Mode::AbsoluteX:
            return "abs,X";
        case Mode::AbsoluteY:
            return "abs,Y";
        case Mode::IndexedIndirect:
            return "(zp,X)";
        case Mode::IndirectIndexed:
            return "(zp),Y";
        case Mode::ZeroPageIndirect:
            return "(zp)";
        case Mode::AbsoluteIndirect:
            return "(abs)";
        case Mode::AbsoluteIndexedIndirect:
            return "(abs,X)";
        case Mode::Relative:
            return "rel";
        case Mode::ZeroPageRelative:
            return "zp,rel";
    }
    // Matches no cell of the map, so a Mode without a case above fails the comparison.
    return "?";
}

TEST(OpcodeMap, TableMatchesTheInstructionSetMap) {
    const std::vector<MapEntry> map = parse_map();
    // Fatal on purpose: the loop indexes map[op] up to 255, so a lost or extra separator must stop
    // the test here.
    ASSERT_EQ(map.size(), 256u);
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(op));
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op);
        EXPECT_EQ(map[op].mnemonic, info.mnemonic);
        EXPECT_EQ(map[op].mode, mode_text(info.mode));
        EXPECT_EQ(map[op].cycles, info.base_cycles);
        // The cycle counts are also held in kBaseCycles, which has to agree with opcode_info for
        // every opcode.
        EXPECT_EQ(kBaseCycles[op], info.base_cycles);
    }
}

TEST(OpcodeMap, UndefinedOpcodesHaveTheirLengths) {
    int nop1 = 0, nop2 = 0, nop3 = 0;
    for (int op = 0; op < 256; ++op) {
        const std::string m = opcode_info(static_cast<uint8_t>(op)).mnemonic;
        if (m == "NOP1") {
            ++nop1;
            EXPECT_EQ(opcode_length(static_cast<uint8_t>(op)), 1);
        }
        if (m == "NOP2") {
            ++nop2;
            EXPECT_EQ(opcode_length(static_cast<uint8_t>(op)), 2);
        }
        if (m == "NOP3") {
            ++nop3;
            EXPECT_EQ(opcode_length(static_cast<uint8_t>(op)), 3);
        }
    }
    // The totals prove that the length checks above really ran. NOP1 fills columns 3 and B of all
    // 16 rows, giving 32; NOP2 has 7 cells in column 2 and 4 in column 4, giving 11; NOP3 is 5C,
    // DC and FC. The plain NOP at EA is not counted.
    EXPECT_EQ(nop1, 32);
    EXPECT_EQ(nop2, 11);
    EXPECT_EQ(nop3, 3);
}

// Executes each opcode that does not transfer control, with no page crossing and D clear,
// and checks the cycles, the new PC, and the bus accesses: the instruction's own bytes
// fetched in order, then pointer reads, then the data accesses its kind makes.
TEST(OpcodeMap, EveryOpcodeMakesTheAccessesOfItsModeAndKind) {
    // These sets sort mnemonics by the data accesses expected of them. A mnemonic in none of them,
    // such as TAX or CLC, must make no access after its fetches.
    const std::set<std::string> control = {"BRK", "JSR", "RTS", "RTI", "JMP", "BPL", "BMI",
                                           "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ", "BRA"};
    const std::set<std::string> reads = {"LDA", "LDX", "LDY", "ORA", "AND", "EOR",
                                         "ADC", "SBC", "CMP", "CPX", "CPY", "BIT"};
    const std::set<std::string> stores = {"STA", "STX", "STY", "STZ"};
    const std::set<std::string> modifies = {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", "TSB", "TRB"};
    const std::set<std::string> pushes = {"PHA", "PHX", "PHY", "PHP"};
    const std::set<std::string> pulls = {"PLA", "PLX", "PLY", "PLP"};
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(op));
        std::string mn = info.mnemonic;
        // Skipped because the PC check below expects the next instruction in sequence. The "BB"
        // prefix covers BBR0 to BBS7, whose names include a bit number.
        if (control.count(mn) || mn.rfind("BB", 0) == 0) continue;
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op << " " << mn);
        // A new machine for each opcode, so that the trace, memory and cycle count carry nothing
        // over from the previous one.
        RecordingMachine m;
        // The same two operand bytes serve every mode: 0x10 is the immediate value or zero-page
        // address, and 0x10, 0x20 is the little-endian absolute address 0x2010. Shorter
        // instructions leave the rest unused.
        m.load(0x0400, {static_cast<uint8_t>(op), 0x10, 0x20});
        m.load(0x0010, {0x40, 0x30});  // zero-page pointer at 0x10 -> 0x3040
        Cpu65Block& cpu = m.core.cpu;
        cpu.PC = 0x0400;
        cpu.S = 0xF0;
        cpu.P = 0x30;
        cpu.A = 0x55;
        // Zero indexes keep indexed modes on the same address as their plain forms and rule out a
        // page crossing, so base_cycles is the exact cost.
        cpu.X = 0;
        cpu.Y = 0;
        m.core.cpu65_interpret();
        EXPECT_EQ(cpu.cycles, info.base_cycles);
        const int length = opcode_length(static_cast<uint8_t>(op));
        EXPECT_EQ(cpu.PC, 0x0400 + length);

        size_t at = 0;
        // In the skip modes PC moves past the operand bytes without reading them, so only the
        // opcode fetch may appear in the trace.
        const int fetched = (info.mode == Mode::SkipOne || info.mode == Mode::SkipTwo) ? 1 : length;
        for (int i = 0; i < fetched; ++i, ++at) {
            // Fatal, since the next line indexes the trace; it ends the whole test, not just this
            // opcode.
            ASSERT_LT(at, m.trace.size());
            EXPECT_EQ(m.trace[at], (BusAccess{'R', static_cast<uint16_t>(0x0400 + i), m.memory[0x0400 + i]}));
        }
        const bool indirect = info.mode == Mode::IndexedIndirect || info.mode == Mode::IndirectIndexed ||
                              info.mode == Mode::ZeroPageIndirect;
        // The pointer is read low byte first, from 0x0010 and 0x0011. With X at 0, (zp,X) finds it
        // in the same place as the other two modes.
        if (indirect) {
            ASSERT_LT(at + 1, m.trace.size());
            EXPECT_EQ(m.trace[at].address, 0x0010);
            EXPECT_EQ(m.trace[at + 1].address, 0x0011);
            at += 2;
        }
        uint16_t ea = 0;
        switch (info.mode) {
            case Mode::ZeroPage:
            case Mode::ZeroPageX:
            case Mode::ZeroPageY:
                ea = 0x0010;
                break;
            case Mode::Absolute:
            case Mode::AbsoluteX:
            case Mode::AbsoluteY:
                ea = 0x2010;
                break;
            // The target of the pointer for the indirect modes. Modes without a memory operand
            // also land here, but memory_mode keeps their ea from being used.
            default:
                ea = 0x3040;
                break;
        }
        // Separates forms that share a mnemonic: LDA # has already read its operand as a fetch,
        // and ASL A works on the register, so neither may make a data access.
        const bool memory_mode = info.mode != Mode::Implied && info.mode != Mode::Accumulator &&
                                 info.mode != Mode::Immediate && info.mode != Mode::SkipOne &&
                                 info.mode != Mode::SkipTwo;
        std::vector<BusAccess> expected_rest;
        if (memory_mode && reads.count(mn)) expected_rest = {{'R', ea, m.memory[ea]}};
        // Memory is read after the instruction has run, so it already holds the stored byte: STA
        // zp leaves 0x55 at 0x0010 and the expected access is W0010:55.
        if (memory_mode && stores.count(mn)) expected_rest = {{'W', ea, m.memory[ea]}};
        const bool bit_modify = mn.rfind("RMB", 0) == 0 || mn.rfind("SMB", 0) == 0;
        if (memory_mode && (modifies.count(mn) || bit_modify)) {
            // Exactly one read and then one write at the same address. The size check also makes
            // both indexes below valid, and the continue bypasses the general comparison, which
            // has no expectation for this kind.
            ASSERT_EQ(m.trace.size(), at + 2);
            EXPECT_EQ(m.trace[at].kind, 'R');
            EXPECT_EQ(m.trace[at].address, ea);
            EXPECT_EQ(m.trace[at + 1].kind, 'W');
            EXPECT_EQ(m.trace[at + 1].address, ea);
            continue;
        }
        // With S at 0xF0, a push writes to 0x01F0 before S drops, while a pull raises S first and
        // so reads 0x01F1.
        if (pushes.count(mn)) expected_rest = {{'W', 0x01F0, m.memory[0x01F0]}};
        if (pulls.count(mn)) expected_rest = {{'R', 0x01F1, m.memory[0x01F1]}};
        // The checks above stop the test before at can pass the end of the trace, so this range is
        // valid and may be empty.
        const std::vector<BusAccess> rest(m.trace.begin() + static_cast<long>(at), m.trace.end());
        // Compared as text so that a failure shows readable accesses. An empty expected_rest makes
        // any leftover access a failure.
        EXPECT_EQ(describe(rest), describe(expected_rest));
    }
}

}  // namespace
}  // namespace cpu65::test
