// Power-on on the stand-in firmware: the ROM (built in or from a file) with its identity
// check, the module (built in, from a file, or missing), the boot run and the ready checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/power_on.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/tests/standin_images.h"
#include "machines/varlo65/unit_io.h"
#include "platform/process.h"

namespace brisel::varlo65 {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The unit's journal and UCI output go to files of the test; the front end starts afresh.
class VarloPowerOn : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and process number keep test processes running side by side from writing
        // to the same files.
        name_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(platform::process_id());
        journal_ = ::testing::TempDir() + "varlo_power_on_" + name_ + ".txt";
        output_ = ::testing::TempDir() + "varlo_power_on_" + name_ + "_out.txt";
        std::remove(journal_.c_str());
        std::snprintf(varlo_io().journal.journal_path, sizeof varlo_io().journal.journal_path, "%s",
                      journal_.c_str());
        out_ = std::fopen(output_.c_str(), "wb");
        varlo_io().streams.machine_out = out_;
        // Messages given once per front end would be missing from a later case without this reset.
        varlo_front_reset();
        varlo_rom_path() = machines::RomPath{};
        varlo_module_path() = machines::RomPath{};
        varlo_set_run_seam(nullptr);
        varlo_install_stand_in_firmware(test::kStandIn0);
        varlo_install_stand_in_module(nullptr);
    }
    void TearDown() override {
        // The unit loses its pointer before the file is closed, so it cannot write to a closed
        // stream.
        varlo_io().streams.machine_out = nullptr;
        if (out_ != nullptr) std::fclose(out_);
        // Tests with a table call TearDown themselves and the framework calls it once more; the
        // null pointer prevents a second fclose.
        out_ = nullptr;
        varlo_io().journal.journal_path[0] = '\0';
        varlo_install_stand_in_firmware(nullptr);
        varlo_install_stand_in_module(nullptr);
    }
    std::string journal() const { return slurp(journal_); }
    std::string output() {
        // The file is read through another handle, which would miss text still in this stream's
        // buffer.
        std::fflush(out_);
        return slurp(output_);
    }
    std::string file(const char* what, const std::vector<uint8_t>& bytes) {
        const std::string path = ::testing::TempDir() + "varlo_" + what + "_" + name_ + ".bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static void set_path(machines::RomPath& p, const std::string& path) {
        std::snprintf(p.text, sizeof p.text, "%s", path.c_str());
    }
    static std::vector<uint8_t> standin_bytes(size_t size) {
        // A size below kRomSize cuts the image short; a larger one keeps the whole image and pads
        // the rest with 0x5A.
        std::vector<uint8_t> v(size, 0x5A);
        std::copy(test::kStandIn0, test::kStandIn0 + std::min<size_t>(size, kRomSize), v.begin());
        return v;
    }
    static std::vector<uint8_t> module_bytes(size_t size) {
        std::vector<uint8_t> v(size, 0x00);
        // These five bytes are what the journal reports as "V65L format 1", and the first is the
        // 'V' later read at 0x4000.
        const uint8_t tag[] = {'V', '6', '5', 'L', 1};
        std::copy(tag, tag + 5, v.begin());
        return v;
    }

    std::string name_, journal_, output_;
    std::FILE* out_ = nullptr;
};

TEST_F(VarloPowerOn, FirstPowerOnBootsAndJournalsOnce) {
    std::vector<uint8_t> module = module_bytes(kModuleSize);
    varlo_install_stand_in_module(module.data());
    ASSERT_EQ(varlo_start(), 1);
    // The translation belongs to the built-in image: the stand-in runs on the interpreter.
    EXPECT_FALSE(varlo_translation_in_use());
    EXPECT_EQ(varlo_front().started, 1);
    EXPECT_EQ(varlo_front().game_in_place, 1);
    EXPECT_GE(varlo_cpu().cycles, 8 + kBootRun);
    // The bound leaves up to 7 cycles of overrun, room for an instruction begun just before the
    // target to finish.
    EXPECT_LT(varlo_cpu().cycles, 8 + kBootRun + 8);
    EXPECT_EQ(varlo_state(), 0);
    EXPECT_EQ(varlo_side_byte(), 0);
    EXPECT_EQ(varlo_ram(0x4000), 'V');
    const std::string j = journal();
    EXPECT_TRUE(has(j, "module HG440 : V65L format 1")) << j;
    EXPECT_TRUE(has(j, "demarrage : ROM Varlo65 v20, niveau 9 (analyse), prete")) << j;
    ASSERT_EQ(varlo_start(), 1);
    EXPECT_EQ(journal(), j);  // a later power-on journals nothing
    // The module is taken out while its vector still exists; TearDown runs only after the vector
    // is gone.
    varlo_install_stand_in_module(nullptr);
}

TEST_F(VarloPowerOn, RomFiles) {
    std::vector<uint8_t> changed = standin_bytes(kRomSize);
    // A single flipped bit keeps the size right, so only the identity check can refuse this file.
    changed[0x1234] ^= 0x01;
    // A null output or journal entry means that text is not checked. One byte too few makes the
    // ROM unreadable, while bytes beyond the image are accepted.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        const char* output;
        const char* journal;
    } cases[] = {
        {"short", standin_bytes(32767), 0, "info string ROM illisible : ", nullptr},
        {"long", standin_bytes(40000), 1, nullptr, "prete"},
        {"changed", changed, 0,
         "info string ROM differente de celle qui a ete traduite (varlo65c.bin attendu)", "ROM differente "},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string path = file(c.name, c.bytes);
        set_path(varlo_rom_path(), path);
        EXPECT_EQ(varlo_start(), c.result) << c.name;
        if (c.output) {
            EXPECT_TRUE(has(output(), c.output)) << c.name << ": " << output();
        }
        if (c.journal) {
            EXPECT_TRUE(has(journal(), c.journal)) << c.name << ": " << journal();
        }
        if (c.result == 0) {
            // A refused ROM must stop the start before the boot report is written.
            EXPECT_FALSE(has(journal(), "demarrage : ROM")) << c.name;
        }
        TearDown();
    }
}

TEST_F(VarloPowerOn, ADifferentRomIsJournalledWithItsSixteenDigitHash) {
    std::vector<uint8_t> changed = standin_bytes(kRomSize);
    changed[0x0001] ^= 0x80;
    set_path(varlo_rom_path(), file("changed", changed));
    EXPECT_EQ(varlo_start(), 0);
    char expected[64];
    // The width of 16 with zero fill keeps leading zeros, so the hash has the same length whatever
    // its value.
    std::snprintf(expected, sizeof expected, "ROM differente %016llx",
                  static_cast<unsigned long long>(varlo_identity_hash(changed.data())));
    EXPECT_TRUE(has(journal(), expected)) << journal();
}

TEST_F(VarloPowerOn, AnEchoedRomPathCarriesNoControlCharacter) {
    // UCI is read line by line, so an unchanged line break in the path would make "bestmove e2e4"
    // a line of its own. Both control characters must come out as '?'.
    set_path(varlo_rom_path(), "/no/such\nbestmove e2e4\r.bin");
    EXPECT_EQ(varlo_start(), 0);
    const std::string out = output();
    EXPECT_TRUE(has(out, "info string ROM illisible : /no/such?bestmove e2e4?.bin\n")) << out;
    // One newline in the whole output proves that the message stayed a single line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(VarloPowerOn, ModuleFiles) {
    struct Case {
        const char* name;
        size_t size;  // 0: no file
        bool missing;
    } cases[] = {
        {"none", 0, true}, {"short", 16000, true}, {"exact", kModuleSize, false}, {"long", 20000, false}};
    for (const Case& c : cases) {
        SetUp();
        set_path(varlo_module_path(), c.size ? file(c.name, module_bytes(c.size)) : "/no/such/module.bin");
        // A missing or short module does not stop the machine: varlo_start still returns 1 and
        // only module_missing tells the cases apart.
        EXPECT_EQ(varlo_start(), 1) << c.name;
        EXPECT_EQ(varlo_front().module_missing, c.missing ? 1 : 0) << c.name;
        if (c.missing) {
            // Without a module its whole address range must read 0xFF, with nothing left from a
            // file that was too short.
            bool all_ff = true;
            for (uint32_t a = kModuleBase; a < kModuleBase + kModuleSize; ++a)
                all_ff = all_ff && g_varlo.memory[a] == 0xFF;
            EXPECT_TRUE(all_ff) << c.name;
            EXPECT_TRUE(has(journal(), "module hg440.bin absent ou illisible : machine sans livre"))
                << c.name;
            EXPECT_TRUE(
                has(output(), "info string module hg440.bin absent : Varlo joue sans livre d'ouvertures"));
        } else {
            EXPECT_TRUE(has(journal(), "module HG440 : V65L format 1")) << c.name;
        }
        // A second power-on repeats neither line.
        const std::string j = journal(), o = output();
        EXPECT_EQ(varlo_start(), 1);
        EXPECT_EQ(journal(), j);
        EXPECT_EQ(output(), o);
        TearDown();
    }
}

TEST_F(VarloPowerOn, AFirmwareThatDoesNotComeUpReadyIsReported) {
    // The stand-in with its reset vector pointed at an endless loop at 0x8460 (NOPs there
    // run on, so the reset routine's signature is never written).
    std::vector<uint8_t> rom = standin_bytes(kRomSize);
    // This is JMP 0x8460, low byte first, a jump to itself. The ROM begins at 0x8000, so the code
    // goes at offset 0x460, and offsets 0x7FFC and 0x7FFD hold the reset vector of 0xFFFC.
    const uint8_t loop[] = {0x4C, 0x60, 0x84};
    std::copy(loop, loop + 3, rom.begin() + 0x460);
    rom[0x7FFC] = 0x60;
    rom[0x7FFD] = 0x84;
    // Installed directly, because the same bytes given as a ROM file would be refused by the
    // identity check before any boot.
    varlo_install_stand_in_firmware(rom.data());
    EXPECT_EQ(varlo_start(), 0);
    EXPECT_EQ(varlo_front().started, 0);
    const std::string j = journal();
    EXPECT_TRUE(has(j, "demarrage : ROM Varlo65 v0, niveau 0 (analyse), ETAT INATTENDU")) << j;
    // The loop never writes RAM, so the signature, level and state are all reported as zero.
    EXPECT_TRUE(has(j, "demarrage : etat inattendu (signature 00 00 00, niveau 0, etat 0)")) << j;
}

}  // namespace
}  // namespace brisel::varlo65
