// The machine start: handshake, dropped machines, absent machines, journal variables and
// the speed setting, against stand-in machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ensemble/tests/rig.h"
#include "platform/process.h"

namespace brisel::ensemble {
namespace {

using testing::Rig;

class StartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::set_all_scripts(standin::Script{});
        testing::set_judge({});
    }
};

// Machines read their input on their own threads, so a line may arrive after send has returned.
// This waits for it instead of looking once.
bool received(int slot, const std::string& line) { return standin::wait_for_line(slot, line); }

TEST_F(StartTest, EveryMachineIsStartedInTurnAndGetsTheSpeed) {
    Rig rig;
    rig.send("isready");
    ASSERT_FALSE(rig.output().empty());
    EXPECT_EQ(rig.output().back(), "readyok");
    for (int i = 0; i < kMachineCount; ++i) {
        EXPECT_EQ(rig.ens().machine_table[i].alive, 1) << i;
        // The default speed x1 at 15 s per move: a machine's share is 1.5625 s, and 15 / 1.5625 =
        // 9.6. Waiting for this line first ensures that the record copied next holds the whole
        // handshake.
        EXPECT_TRUE(received(i, "setoption name Vitesse value 9.6000")) << i;
        std::vector<std::string> lines = standin::record(i).received;
        // Stops the test here if lines are missing, since the checks below index the first three.
        ASSERT_GE(lines.size(), 3u) << i;
        EXPECT_EQ(lines[0], "uci");
        EXPECT_EQ(lines[1], "isready");
        EXPECT_EQ(lines[2], "setoption name Vitesse value 9.6000");
    }
    EXPECT_TRUE(
        rig.journal_has("vitesse des machines : acceleree (9.6000), 1.56 s par machine pour 15 s par coup"));
    EXPECT_TRUE(rig.journal_has("pret en "));
    // A second "isready" starts nothing again.
    int starts = standin::record(0).starts;
    rig.send("isready");
    EXPECT_EQ(standin::record(0).starts, starts);
}

// The environment is set for all machines before the first machine thread runs: a
// machine reads it on its own thread, and a change while another thread reads it is a race.
TEST_F(StartTest, JournalVariablesAreAllSetBeforeAnyMachineRuns) {
    Rig rig;
    const char* kept = rig.ens().machine_table[1].journal_var;
    // A variable that already has a value must be kept, so slot 1 should report this text and the
    // others the default path.
    platform::env_set(kept, "mine.txt");
    rig.send("isready");
    std::string dir = rig.ens().ens_exe_dir;
    const char* files[] = {"Forte_A",  "MM_IV",  "Varlo65_C", "Amsterdam",
                           "Victoria", "Modena", "Corona",    "Par_Excellence"};
    for (int i = 0; i < kMachineCount; ++i) {
        standin::Record r = standin::record(i);
        // Has to hold for slot 0 too: if variables were set machine by machine, the first one
        // started would find the later ones unset.
        EXPECT_TRUE(r.every_journal_set) << i;
        std::string expected = dir + "/journaux/brisel_4242_" + files[i] + ".txt";
        EXPECT_EQ(r.journal_value, i == 1 ? "mine.txt" : expected) << i;
    }
}

TEST_F(StartTest, MachineMissingUciokIsDroppedForTheRun) {
    standin::Script silent;
    silent.answers_uci = false;
    standin::set_script(2, silent);
    Rig rig;
    // The rig's usual 5 s would be spent in full on a machine that never answers.
    rig.ens().uciok_wait_seconds = 0.3;
    rig.send("isready");
    EXPECT_EQ(rig.ens().machine_table[2].alive, 0);
    EXPECT_EQ(rig.ens().machine_table[3].alive, 1);
    EXPECT_TRUE(received(2, "isready"));  // it still gets the rest of the start
    EXPECT_TRUE(rig.journal_has("Quorvelle Varlo65 C : ne repond pas"));
    rig.send("go movetime 3000");  // slices that a loaded machine keeps to
    EXPECT_TRUE(standin::go_lines(2).empty());
    EXPECT_EQ(standin::go_lines(3).size(), 1u);
    // A dropped machine is passed over with the same journal line as one still busy with its last
    // move.
    EXPECT_TRUE(rig.journal_has("Quorvelle Varlo65 C : coup precedent pas fini, saute ce coup"));
    EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
              "info string Brisel RT : 7 machine(s), 1 proposition(s) distincte(s) [un seul]");
}

// This machine does answer "uci", so the second wait of the handshake is the one that drops it.
TEST_F(StartTest, MachineMissingReadyokIsDroppedForTheRun) {
    standin::Script mute;
    mute.answers_ready = false;
    standin::set_script(5, mute);
    Rig rig;
    rig.ens().readyok_wait_seconds = 0.3;
    rig.send("isready");
    EXPECT_EQ(rig.ens().machine_table[5].alive, 0);
    EXPECT_EQ(rig.ens().machine_table[6].alive, 1);
    EXPECT_TRUE(rig.journal_has("Mephisto Modena : ne repond pas"));
}

// Two kinds of absence: slot 2 has no unit at all, while slot 4 has a unit whose firmware image is
// missing. Both are found at the start and named with their own reason.
TEST_F(StartTest, AbsentMachinesAreNamedOnceNeverStartedAndKeepTheNumbering) {
    standin::Script no_firmware;
    no_firmware.firmware_present = false;
    standin::set_script(4, no_firmware);
    bool present[kMachineCount] = {true, true, false, true, true, true, true, true};
    Rig rig(present);
    // Taken before the first command, because the test compares counts and does not assume that
    // they begin at zero.
    int victoria_starts = standin::record(4).starts;
    rig.send("isready");
    rig.send("go movetime 3000");
    // The second round shows that a repeated start or move does not name the absent machines
    // again.
    rig.send("isready");
    rig.send("go movetime 3000");
    EXPECT_EQ(standin::record(4).starts, victoria_starts);
    auto absent = rig.output_starting("info string Quorvelle Varlo65 C absente");
    ASSERT_EQ(absent.size(), 1u);
    EXPECT_EQ(absent[0],
              "info string Quorvelle Varlo65 C absente (unite pas encore construite), non demarree");
    EXPECT_EQ(rig.output_starting("info string Conchess Plymate Victoria absente (image du firmware absente)")
                  .size(),
              1u);
    EXPECT_TRUE(
        rig.journal_has("Conchess Plymate Victoria : absente (image du firmware absente), non demarree"));
    // Absent is not the same as dropped: a machine that was never started gets no skipped-move
    // line.
    EXPECT_FALSE(rig.journal_has("Conchess Plymate Victoria : coup precedent pas fini"));
    // The absent machines keep their numbers 3 and 5 and multipv 4 and 6.
    auto multipv4 = rig.output_starting("info multipv 4 ");
    ASSERT_FALSE(multipv4.empty());
    EXPECT_EQ(multipv4.back(), "info multipv 4 depth 1 score cp 0 time 0 pv 0000");
    EXPECT_EQ(rig.output_starting("info multipv 6 ").back(),
              "info multipv 6 depth 1 score cp 0 time 0 pv 0000");
    EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
              "info string Brisel RT : 6 machine(s), 1 proposition(s) distincte(s) [un seul]");
}

TEST_F(StartTest, SpeedFollowsTheOptions) {
    Rig rig;
    rig.send("setoption name Vitesse value maximum");
    rig.send("isready");
    EXPECT_TRUE(received(0, "setoption name Vitesse value 0.0000"));
    EXPECT_TRUE(rig.journal_has("vitesse des machines : maximum (0.0000)"));
    // Sent after the start, so the new speed must reach the running machines at once: 4 * 9.6 =
    // 38.4.
    rig.send("setoption name Vitesse value x4");
    for (int i = 0; i < kMachineCount; ++i)
        EXPECT_TRUE(received(i, "setoption name Vitesse value 38.4000")) << i;
    // The speed depends on the target as well. At 5 s the share is 0.3125 s, so 5 / 0.3125 = 16,
    // and x4 makes it 64.
    rig.send("setoption name TempsCible value 5");
    EXPECT_TRUE(received(7, "setoption name Vitesse value 64.0000"));
}

TEST_F(StartTest, UcinewgameReachesEveryStartedMachineOnlyAfterTheStart) {
    Rig rig;
    rig.send("ucinewgame");
    rig.send("isready");
    // Once the last line of the handshake has arrived, an earlier "ucinewgame" passed on to the
    // machine would show in the record.
    EXPECT_TRUE(received(0, "setoption name Vitesse value 9.6000"));
    auto lines = standin::record(0).received;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ucinewgame"), 0);
    rig.send("ucinewgame");
    for (int i = 0; i < kMachineCount; ++i) EXPECT_TRUE(received(i, "ucinewgame")) << i;
}

// Whatever the judge's start has to say, refused or ready with a note, reaches the output
// as one info line and the journal as one line.
bool judge_refused(const char*, int, char* err, int room) {
    std::snprintf(err, static_cast<std::size_t>(room),
                  "ERROR: network missing\n\n  ERROR: see the folder  \n)\n");
    return false;
}
bool judge_with_note(const char*, int, char* err, int room) {
    std::snprintf(err, static_cast<std::size_t>(room),
                  "KELNO_RESEAUX x : 2 reseau(x) illisible(s), reseaux integres utilises");
    return true;
}

// Lines are trimmed, blank ones dropped and the rest joined with " | ". The lone ")" is the last
// part, so the refused case ends in "))" with the bracket that closes the message. A judge that is
// ready has its note shown without the refusal text.
TEST_F(StartTest, JudgeStartMessagesAreOneInfoLine) {
    struct Case {
        bool (*start)(const char*, int, char*, int);
        const char* info;
    } cases[] = {
        {judge_refused,
         "info string Kelno 18 : reseaux NNUE introuvables a cote du programme (ERROR: network missing | "
         "ERROR: see "
         "the folder | ))"},
        {judge_with_note,
         "info string Kelno 18 : KELNO_RESEAUX x : 2 reseau(x) illisible(s), reseaux integres utilises"},
    };
    for (const Case& c : cases) {
        // With no unit in any slot, the start comes down to the judge.
        const bool none[kMachineCount] = {};
        Rig rig(none);
        // Replaces the rig's own start function, so it has to come before "isready".
        rig.ens().judge.start = c.start;
        rig.send("isready");
        EXPECT_EQ(rig.output_starting("info string Kelno 18").size(), 1u);
        EXPECT_EQ(rig.output_starting("info string Kelno 18").back(), c.info);
        for (const std::string& line : rig.output()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace brisel::ensemble
