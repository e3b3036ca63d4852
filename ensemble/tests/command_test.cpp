// The command loop: "uci", options, "position", "ucinewgame", the standard-input reader's
// handling of "stop" and "quit", and bad input that must never end the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ensemble/command_loop.h"
#include "ensemble/tests/rig.h"

namespace brisel::ensemble {
namespace {

using testing::Rig;

const bool kNone[kMachineCount] = {};

TEST(Commands, UciIsAnsweredAtOnceWithTheCurrentTarget) {
    Rig rig(kNone);
    rig.send("uci");
    std::vector<std::string> out = rig.output();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "id name Quorvelle Brisel RT QZ UCI");
    EXPECT_EQ(out[1].rfind("id author ", 0), 0u);
    EXPECT_NE(out[1].find(", Quorvelle, "), std::string::npos);
    EXPECT_EQ(out[1].substr(out[1].size() - 16), " ; juge Kelno 18");
    EXPECT_EQ(out[2],
              "option name Vitesse type combo default x1 var maximum var x1 var x2 var x4 var x5 var x10 var "
              "x20 var x50");
    EXPECT_EQ(out[3], "option name TempsCible type spin default 15 min 5 max 600");
    EXPECT_EQ(out[4], "uciok");
    EXPECT_FALSE(rig.ens().ens_started);
}

// TempsCible stays within the range the "uci" answer announces; what is no number is
// refused; both leave a journal line.
TEST(Commands, TempsCibleIsClampedOrRefusedWithAJournalLine) {
    struct Case {
        const char* value;
        double stored;
        const char* journal;
    } cases[] = {
        {"30", 30, nullptr},
        {"2", 5, "TempsCible 2 hors des bornes (5 a 600), 5 s retenu"},
        {"1000", 600, "TempsCible 1000 hors des bornes (5 a 600), 600 s retenu"},
        {"abc", 15, "TempsCible refuse : abc n'est pas un nombre, 15 s garde"},
        {"inf", 15, "TempsCible refuse : inf n'est pas un nombre"},
        {"nan", 15, "TempsCible refuse : nan n'est pas un nombre"},
        {"1e999", 15, "TempsCible refuse : 1e999"},
    };
    for (const auto& c : cases) {
        Rig rig(kNone);
        rig.send(std::string("setoption name TempsCible value ") + c.value);
        EXPECT_DOUBLE_EQ(rig.ens().ens_target_seconds, c.stored) << c.value;
        if (c.journal) {
            EXPECT_TRUE(rig.journal_has(c.journal)) << c.value;
        }
    }
    Rig rig(kNone);
    rig.send("setoption name TempsCible value 1000");
    rig.send("uci");
    EXPECT_EQ(rig.output()[3], "option name TempsCible type spin default 600 min 5 max 600");
}

TEST(Commands, VitesseTakesTheWordAfterTheLastValue) {
    struct Case {
        const char* line;
        double speed;
    } cases[] = {
        {"setoption name Vitesse value x4", 4},
        {"setoption name Vitesse value X4", 4},
        {"setoption name Vitesse value max", 0},
        {"setoption name Vitesse value maximum", 0},
        {"setoption name Vitesse value fast", 0},
        {"setoption name Vitesse value 3 value 7", 7},
        {"setoption name Vitesse value", 1},         // ends with "value": unchanged
        {"setoption name Vitesse x4", 1},            // no "value": unchanged
        {"setoption name Temps Cible value 30", 1},  // name of two words: no option
        {"setoption", 1},
        {"setoption name", 1},
    };
    for (const auto& c : cases) {
        Rig rig(kNone);
        rig.send(c.line);
        EXPECT_DOUBLE_EQ(rig.ens().ens_speed, c.speed) << c.line;
        EXPECT_DOUBLE_EQ(rig.ens().ens_target_seconds, 15) << c.line;
    }
}

TEST(Commands, PositionIsStoredWholeAndNewGameEmptiesTheBank) {
    Rig rig(kNone);
    rig.send("position startpos moves  e2e4");
    EXPECT_STREQ(rig.ens().ens_position_line, "position startpos moves  e2e4");
    rig.send("ucinewgame");
    EXPECT_FALSE(rig.journal_has("banque de la partie"));
    rig.send("go movetime 100");
    EXPECT_EQ(rig.ens().ens_bank_moves, 1);
    rig.send("ucinewgame");
    EXPECT_EQ(rig.ens().ens_bank_moves, 0);
    EXPECT_EQ(rig.ens().ens_bank_seconds, 0.0);
    EXPECT_TRUE(rig.journal_has("banque de la partie : "));
    EXPECT_TRUE(rig.journal_has(" s en moyenne sur 1 coups"));
}

TEST(Commands, UnknownAndMisspelledCommandsAreIgnored) {
    Rig rig(kNone);
    const char* lines[] = {"Go",          "gox",  "UCI",       "isready2",       "QUIT",     "quitter",
                           "hello world", "stop", "ponderhit", "register later", "debug on", "\xff\xfe"};
    for (const char* line : lines) EXPECT_FALSE(rig.send(line)) << line;
    EXPECT_TRUE(rig.output().empty());
    EXPECT_FALSE(rig.ens().ens_started);
    EXPECT_TRUE(rig.journal_has("< gox"));
    EXPECT_TRUE(rig.send("quit now"));  // first word "quit": the loop ends the process
    EXPECT_TRUE(rig.send("quit"));
}

TEST(Commands, BadGoAndPositionLinesStillAnswerEveryGo) {
    Rig rig(kNone);
    const char* lines[] = {
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 zz",
        "position fen %s%s%n",
        "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7",
        "position",
    };
    const char* gos[] = {"go wtime",
                         "go wtime abc btime -5 winc x",
                         "go movetime -1",
                         "go movestogo 0 wtime 0",
                         "go depth nodes mate",
                         "go infinite searchmoves"};
    for (const char* position : lines) {
        for (const char* go : gos) {
            rig.clear_output();
            rig.send(position);
            if (std::string(go).find("infinite") != std::string::npos) rig.ens().stop_after_go.store(1 << 30);
            rig.send(go);
            EXPECT_EQ(rig.output_starting("bestmove ").size(), 1u) << position << " / " << go;
        }
    }
}

// "stop" is read by its first word, as every command is: "stop now" stops too. A word that
// merely begins with the letters is no stop, and no quit.
TEST(StdinReader, StopIsFlaggedAndQueuedBlankLinesAreNot) {
    Rig rig(kNone);
    struct Case {
        const char* line;
        const char* queued;
        int stop;
    } cases[] = {
        {"  stop \r\n", "stop", 1},
        {"stop now", "stop now", 1},
        {"stop\tnow", "stop\tnow", 1},
        {"stopper", "stopper", 0},
        {"quitter\n", "quitter", 0},
    };
    for (const Case& c : cases) {
        rig.ens().ens_stop.store(0);
        char line[64];
        std::snprintf(line, sizeof line, "%s", c.line);
        ens_stdin_line(rig.ens(), line);
        EXPECT_EQ(rig.ens().ens_stop.load(), c.stop) << c.line;
        EXPECT_EQ(rig.ens().ens_quit.load(), 0) << c.line;
        char blank[] = " \t \r\n";
        ens_stdin_line(rig.ens(), blank);
        char queued[LineQueue::kLineRoom];
        ASSERT_TRUE(rig.ens().ens_stdin_queue.pop(queued)) << c.line;
        EXPECT_STREQ(queued, c.queued);
        EXPECT_FALSE(rig.ens().ens_stdin_queue.pop(queued)) << c.line;
    }
}

// The journal's report of a line it could not write is a UCI line like the others, written
// whole through the output's lock (here the rig's capture), not beside it.
TEST(Commands, JournalFailureIsSaidOnceAsAnOutputLine) {
    Rig rig(kNone);
    const std::string folder = ::testing::TempDir();  // a folder: no line can be appended to it
    std::snprintf(rig.ens().journal.journal_path, sizeof rig.ens().journal.journal_path, "%s", folder.c_str());
    rig.send("uci");
    rig.send("isready");
    const std::string said = "info string journal impossible a ouvrir : " + folder;
    EXPECT_EQ(rig.output_starting("info string journal impossible").size(), 1u);
    ASSERT_FALSE(rig.output().empty());
    EXPECT_EQ(rig.output().front(), said);
}

// More lines than the ring holds: none is lost or reordered, and a "stop" among them
// still sets the flag at once.
TEST(StdinReader, FullQueueHoldsEveryLineInOrderAndStillSeesStop) {
    Rig rig(kNone);
    for (int i = 0; i < 600; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "position startpos %d", i);
        ens_stdin_line(rig.ens(), line);
    }
    char stop[] = "stop";
    ens_stdin_line(rig.ens(), stop);
    EXPECT_EQ(rig.ens().ens_stop.load(), 1);
    char line[LineQueue::kLineRoom];
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(rig.ens().ens_stdin_queue.pop(line));
        ASSERT_EQ(std::string(line), "position startpos " + std::to_string(i));
    }
    ASSERT_TRUE(rig.ens().ens_stdin_queue.pop(line));
    EXPECT_STREQ(line, "stop");
    EXPECT_FALSE(rig.ens().ens_stdin_queue.pop(line));
    EXPECT_FALSE(rig.journal_has("file d'entree pleine"));
}

// Lines too long to be read, or holding a NUL byte (what precedes it is not what was sent),
// are discarded whole, each with an "info string" at once. A discarded "position" is
// refused at the next "go"; a discarded "go" is answered in its place with "bestmove
// 0000", so that the interface is not left waiting, and is not counted as a move in
// progress (an "isready" behind it goes to the command loop).
TEST(StdinReader, DiscardedLinesAreToldAndAGoAmongThemIsAnswered) {
    struct Case {
        const char* name;
        std::string spoiler;  // put inside each line
        bool nul;             // the lines fit, but hold a NUL byte
    };
    const Case cases[] = {
        {"too long", std::string(9000, ' '), false},
        {"NUL byte", std::string(1, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(kNone);
        const double target = rig.ens().ens_target_seconds;
        const std::string position = "position startpos moves e2e4" + c.spoiler + " e7e5";
        const std::string go = "  go wtime 1000 btime 1000" + c.spoiler + " winc 0";
        const std::string other = "setoption name TempsCible value 30" + c.spoiler;
        // A NUL line's texts name the NUL's place.
        const auto nul_in = [](const std::string& line) {
            return " caracteres avec un octet nul (caractere " + std::to_string(line.find('\0') + 1) + ")";
        };
        std::FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        for (const std::string& line :
             {position, other, go, std::string("isready"), std::string("go movetime 100")}) {
            std::fwrite(line.data(), 1, line.size(), in);
            std::fputc('\n', in);
        }
        std::rewind(in);
        ens_stdin_read(rig.ens(), in);
        std::fclose(in);
        EXPECT_EQ(rig.ens().go_lines_queued.load(), 1);
        std::vector<std::string> told;
        for (const std::string* line : {&position, &other, &go})
            told.push_back("info string ligne recue de " + std::to_string(line->size()) +
                           (c.nul ? nul_in(*line) : " caracteres (plus de 8191)") + " : ignoree entiere");
        EXPECT_EQ(rig.output(), told);
        rig.clear_output();

        char line[LineQueue::kLineRoom];
        std::vector<std::string> answers;
        while (rig.ens().ens_stdin_queue.pop(line)) {
            if (rig.send(line)) break;
            for (const std::string& out : rig.output()) answers.push_back(out);
            rig.clear_output();
        }
        std::vector<std::string> replies;
        std::vector<std::string> refusals;
        for (const std::string& a : answers) {
            if (a.rfind("bestmove", 0) == 0 || a == "readyok") replies.push_back(a);
            if (a.rfind("info string position refusee", 0) == 0) refusals.push_back(a);
        }
        // The discarded "go" first, then the lines after it in their order.
        EXPECT_EQ(replies, (std::vector<std::string>{"bestmove 0000", "readyok", "bestmove 0000"}));
        EXPECT_EQ(refusals, (std::vector<std::string>{
                                "info string position refusee : ligne de " + std::to_string(position.size()) +
                                (c.nul ? nul_in(position) : " caracteres, une ligne en tient au plus 8191")}));
        EXPECT_DOUBLE_EQ(rig.ens().ens_target_seconds, target);
        EXPECT_TRUE(rig.journal_has("< go (ligne de " + std::to_string(go.size()) + " caracteres" +
                                    (c.nul ? " avec un octet nul" : "") + ", ignoree)"));
    }
}

}  // namespace
}  // namespace brisel::ensemble
