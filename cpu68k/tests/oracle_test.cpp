// Runs the single-instruction oracle: every test executes one instruction from its initial
// state and must reach the final registers, status register, PC and RAM, and the cycle total
// where the machine's cost table agrees with the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cpu68k/core.h"
#include "cpu68k/tests/oracle_file.h"

namespace cpu68k::testing {
namespace {

// 16 MB of flat memory that remembers which bytes it was given or wrote, so a test can check
// every write and clear only what it touched.
class FlatMemory {
  public:
    FlatMemory() : bytes_(1u << 24, 0), written_(1u << 24, 0) {}

    M68kBus bus() {
        M68kBus b;
        b.context = this;
        b.read8 = [](void* c, uint32_t a) { return static_cast<FlatMemory*>(c)->get(a); };
        b.read16 = [](void* c, uint32_t a) {
            auto* m = static_cast<FlatMemory*>(c);
            return (m->get(a) << 8) | m->get(a + 1);
        };
        b.read32 = [](void* c, uint32_t a) {
            auto* m = static_cast<FlatMemory*>(c);
            return (m->get(a) << 24) | (m->get(a + 1) << 16) | (m->get(a + 2) << 8) | m->get(a + 3);
        };
        b.write8 = [](void* c, uint32_t a, uint32_t v) { static_cast<FlatMemory*>(c)->put(a, v); };
        b.write16 = [](void* c, uint32_t a, uint32_t v) {
            auto* m = static_cast<FlatMemory*>(c);
            m->put(a, v >> 8);
            m->put(a + 1, v);
        };
        b.write32 = [](void* c, uint32_t a, uint32_t v) {
            auto* m = static_cast<FlatMemory*>(c);
            m->put(a, v >> 24);
            m->put(a + 1, v >> 16);
            m->put(a + 2, v >> 8);
            m->put(a + 3, v);
        };
        return b;
    }

    void load_word(uint32_t address, uint32_t word) {
        set(address, word >> 8);
        set(address + 1, word);
    }
    uint32_t get(uint32_t a) const { return bytes_[a & 0xFFFFFF]; }
    bool was_written(uint32_t a) const { return written_[a & 0xFFFFFF] != 0; }
    const std::vector<uint32_t>& written_list() const { return written_list_; }

    void clear() {
        for (uint32_t a : touched_) bytes_[a] = 0;
        for (uint32_t a : written_list_) {
            bytes_[a] = 0;
            written_[a] = 0;
        }
        touched_.clear();
        written_list_.clear();
    }

  private:
    void set(uint32_t a, uint32_t v) {
        a &= 0xFFFFFF;
        bytes_[a] = static_cast<uint8_t>(v);
        touched_.push_back(a);
    }
    void put(uint32_t a, uint32_t v) {
        a &= 0xFFFFFF;
        bytes_[a] = static_cast<uint8_t>(v);
        if (!written_[a]) {
            written_[a] = 1;
            written_list_.push_back(a);
        }
    }
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> written_;
    std::vector<uint32_t> touched_;
    std::vector<uint32_t> written_list_;
};

void load_state(M68kCore& core, FlatMemory& memory, const OracleState& s) {
    for (const auto& [address, word] : s.ram) memory.load_word(address, word);
    // The prefetch queue holds the instruction's first two words; they stand in RAM at pc-4.
    memory.load_word(s.pc - 4, s.prefetch[0]);
    memory.load_word(s.pc - 2, s.prefetch[1]);
    core.state = M68kState{};
    core.select_cpu_type(kCpuType68000);
    for (int i = 0; i < 8; ++i) core.state.regs[i] = s.d[i];
    for (int i = 0; i < 7; ++i) core.state.regs[8 + i] = s.a[i];
    core.state.stack_pointers[kUserStack] = s.usp;
    core.state.stack_pointers[kInterruptStack] = s.ssp;
    core.state.flag_s = (s.sr >> 13) & 1;
    core.state.regs[15] = core.state.flag_s ? s.ssp : s.usp;
    core.set_sr(s.sr);
    core.state.pc = s.pc - 4;
    core.cycles_remaining = 0;
}

// The run-time's correction for BCHG, BCLR and BSET on a data register with a bit number
// below 16; the core's table holds the cost for 16 and above.
int bit_number_credit(const M68kCore& core, const FlatMemory& memory) {
    uint32_t pc = core.state.pc;
    uint32_t op = (memory.get(pc) << 8) | memory.get(pc + 1);
    if (((op & 0xFFC0) == 0x0880 || (op & 0xFF40) == 0x0840) && (op & 0x38) == 0) {
        uint32_t ext = (memory.get(pc + 2) << 8) | memory.get(pc + 3);
        return (ext & 0x10) ? 0 : 2;
    }
    if ((op & 0xF138) == 0x0100 && (op & 0xC0) != 0) return (core.state.regs[(op >> 9) & 7] & 0x10) ? 0 : 2;
    return 0;
}

struct Outcome {
    bool state_ok = true;
    bool cycles_ok = true;
    std::string detail;
};

// DIVU overflow: the machine's translated code and this core set only V and keep N, Z and C,
// where the oracle's processor sets N and clears Z and C. The rest of the case is compared.
bool divu_overflow(const std::string& file, const OracleCase& t) {
    return file.rfind("DIVU.", 0) == 0 && (t.final.sr & 0x02) != 0;
}

Outcome run_case(M68kCore& core, FlatMemory& memory, const OracleCase& t, bool keep_nzc) {
    memory.clear();
    load_state(core, memory, t.initial);
    int credit = bit_number_credit(core, memory);
    core.step();
    Outcome out;
    char buf[160];
    auto mismatch = [&](const char* what, uint32_t got, uint32_t want) {
        if (got == want) return;
        out.state_ok = false;
        std::snprintf(buf, sizeof buf, " %s=%08X(want %08X)", what, got, want);
        out.detail += buf;
    };
    const OracleState& f = t.final;
    static const char* kNames[15] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                     "a0", "a1", "a2", "a3", "a4", "a5", "a6"};
    for (int i = 0; i < 8; ++i) mismatch(kNames[i], core.state.regs[i], f.d[i]);
    for (int i = 0; i < 7; ++i) mismatch(kNames[8 + i], core.state.regs[8 + i], f.a[i]);
    bool s = core.state.flag_s;
    mismatch("usp", s ? core.state.stack_pointers[kUserStack] : core.state.regs[15], f.usp);
    mismatch("ssp", s ? core.state.regs[15] : core.state.stack_pointers[kInterruptStack], f.ssp);
    uint32_t want_sr = keep_nzc ? (f.sr & ~0x0Du) | (t.initial.sr & 0x0Du) : f.sr;
    mismatch("sr", core.sr(), want_sr);
    // The oracle's pc is the next prefetch address, 4 past the next instruction; a stopped
    // processor has not refilled its prefetch queue, so there it is the next instruction itself.
    mismatch("pc", core.state.pc + ((core.state.stopped & kStopBit) ? 0 : 4), f.pc);
    std::set<uint32_t> listed;
    for (const auto& [address, word] : f.ram) {
        listed.insert(address & 0xFFFFFF);
        listed.insert((address + 1) & 0xFFFFFF);
        uint32_t got = (memory.get(address) << 8) | memory.get(address + 1);
        if (got != word) {
            out.state_ok = false;
            std::snprintf(buf, sizeof buf, " [%06X]=%04X(want %04X)", address, got, word);
            out.detail += buf;
        }
    }
    for (uint32_t a : memory.written_list())
        if (!listed.count(a)) {
            out.state_ok = false;
            std::snprintf(buf, sizeof buf, " stray write [%06X]", a);
            out.detail += buf;
        }
    uint32_t cycles = static_cast<uint32_t>(-(core.cycles_remaining + credit));
    if (cycles != t.cycles) {
        out.cycles_ok = false;
        std::snprintf(buf, sizeof buf, " cycles %u(want %u)", cycles, t.cycles);
        out.detail += buf;
    }
    return out;
}

std::string data_dir() { return std::string(BRISEL_TESTDATA_DIR) + "/m68000"; }

std::vector<std::string> oracle_files() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".json.bin") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files whose data the oracle's own notes call unreliable: run and reported, not judged.
bool unreliable_file(const std::string& name) {
    return name.rfind("TAS.", 0) == 0 || name.rfind("TRAPV.", 0) == 0;
}
// DIVU and DIVS cost their table entry here; the machine's run-time corrects to exact time.
bool division_file(const std::string& name) {
    return name.rfind("DIVU.", 0) == 0 || name.rfind("DIVS.", 0) == 0;
}

void run_oracle(size_t cases_per_file) {
    auto files = oracle_files();
    if (files.empty()) GTEST_SKIP() << "oracle data absent: " << data_dir();
    auto memory = std::make_unique<FlatMemory>();
    M68kCore core;
    core.set_bus(memory->bus());
    int total_compared = 0, total_passed = 0;
    for (const auto& name : files) {
        std::vector<OracleCase> cases;
        std::string error;
        ASSERT_TRUE(read_oracle_file(data_dir() + "/" + name, cases, error)) << error;
        int compared = 0, passed = 0, address_errors = 0, cycles_compared = 0, cycles_agree = 0,
            overflows = 0;
        int shown = 0;
        for (size_t i = 0; i < cases.size() && i < cases_per_file; ++i) {
            const OracleCase& t = cases[i];
            if (t.address_error) {  // the machine's bus has no address errors
                ++address_errors;
                continue;
            }
            bool keep_nzc = divu_overflow(name, t);
            if (keep_nzc) ++overflows;
            Outcome out = run_case(core, *memory, t, keep_nzc);
            ++compared;
            bool judge_cycles = !division_file(name);
            if (judge_cycles) {
                ++cycles_compared;
                if (out.cycles_ok) ++cycles_agree;
            }
            bool ok = out.state_ok && (out.cycles_ok || !judge_cycles);
            if (ok) ++passed;
            if (!ok && !unreliable_file(name) && shown < 3) {
                ++shown;
                ADD_FAILURE() << name << " " << t.name << ":" << out.detail;
            }
        }
        std::printf(
            "%-24s %4d/%4d passed (%5.1f%%), cycles agree %4d/%4d, skipped %d address-error cases%s%s\n",
            name.c_str(), passed, compared, compared ? 100.0 * passed / compared : 100.0, cycles_agree,
            cycles_compared, address_errors, unreliable_file(name) ? " [unreliable data: not judged]" : "",
            overflows ? (", " + std::to_string(overflows) + " overflows with N Z C kept").c_str() : "");
        if (!unreliable_file(name)) {
            total_compared += compared;
            total_passed += passed;
        }
    }
    std::printf("oracle total: %d/%d judged cases passed\n", total_passed, total_compared);
}

// The whole oracle takes seconds even under the sanitizers, so the quick entry runs all of it.
TEST(Cpu68kOracle, EveryCaseOfEveryInstructionFile) { run_oracle(1000000); }

}  // namespace
}  // namespace cpu68k::testing
