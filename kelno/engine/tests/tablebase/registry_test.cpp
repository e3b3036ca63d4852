// The registry: the scan over the folders, its report line, the hash of records, first
// use of a file with its checks, and the process exits the damaged files call for.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "kelno/engine/tablebase_probe.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "platform/tests/scratch_file.h"

namespace {

using namespace kelno;
using namespace kelno::Tablebases;
using namespace tbtest;

std::string scan_output(const std::string& paths) {
    testing::internal::CaptureStdout();
    scan(paths);
    return testing::internal::GetCapturedStdout();
}

// A file of the size given that begins with its kind's magic (the size and the magic are
// what the scan checks), or with zeros when `magic` is false.
void touch(const std::string& path, std::size_t size = 16, bool magic = true) {
    std::ofstream out(path, std::ios::binary);
    std::string bytes(size, '\0');
    const bool wdl = path.size() > 5 && path.compare(path.size() - 5, 5, ".rtbw") == 0;
    if (magic) bytes.replace(0, 4, wdl ? "\x71\xE8\x23\x5D" : "\xD7\x66\x0C\xA5", 4);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::uint64_t material_key(const std::string& fen) {
    StateInfo st;
    Position pos;
    pos.set_from_fen(fen, false, &st);
    return st.material_key;
}

class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fresh_folder(std::string("tb_registry_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        scan("");
        scratch::remove(folder);
    }
    std::string folder;
};

TEST_F(Registry, EmptyPathPrintsNothingAndFindsNothing) {
    touch(folder + "/KRvK.rtbw");
    scan_output(folder);
    ASSERT_NE(tablebase_registry().find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KRk5 w - - 0 1")),
              nullptr);
    EXPECT_EQ(scan_output(""), "");
    EXPECT_EQ(tablebase_max_cardinality(), 0);
    EXPECT_EQ(tablebase_registry().find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KRk5 w - - 0 1")),
              nullptr);
}

TEST_F(Registry, ReportLinesCountWhatTheFoldersHold) {
    struct Case {
        std::vector<std::string> files;
        const char* line;
    };
    const Case cases[] = {
        {{}, "info string Found 0 WDL and 0 DTZ tablebase files (up to 0-man).\n"},
        // A DTZ file without its WDL file is counted and not registered.
        {{"KRvK.rtbz"}, "info string Found 0 WDL and 1 DTZ tablebase files (up to 0-man).\n"},
        {{"KRvK.rtbw", "KQRRvKRN.rtbw", "KBvK.rtbz"},
         "info string Found 2 WDL and 1 DTZ tablebase files (up to 7-man).\n"},
    };
    for (const Case& c : cases) {
        scratch::remove(folder);
        std::filesystem::create_directories(folder);
        for (const std::string& f : c.files) touch(folder + "/" + f);
        EXPECT_EQ(scan_output(folder + ";" + folder + "/absent"), c.line);
    }
    EXPECT_EQ(tablebase_registry().find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KBk5 w - - 0 1")),
              nullptr);
}

TEST_F(Registry, EveryCombinationIsTriedOnceInItsOrder) {
    // One WDL file per combination the scan asks for: all 1,511 register, none twice.
    std::vector<std::string> codes;
    const char* letters = " PNBRQ";
    auto add = [&](std::vector<int> pieces) {
        std::string code = "K";
        bool second = false;
        for (int p : pieces) {
            if (p == 6) {
                code += "vK";
                second = true;
            } else {
                code += letters[p];
            }
        }
        (void)second;
        codes.push_back(code);
    };
    for (int p1 = 1; p1 <= 5; ++p1) {
        add({p1, 6});
        for (int p2 = 1; p2 <= p1; ++p2) {
            add({p1, p2, 6});
            add({p1, 6, p2});
            for (int p3 = 1; p3 <= 5; ++p3) add({p1, p2, 6, p3});
            for (int p3 = 1; p3 <= p2; ++p3) {
                add({p1, p2, p3, 6});
                for (int p4 = 1; p4 <= p3; ++p4) {
                    add({p1, p2, p3, p4, 6});
                    for (int p5 = 1; p5 <= p4; ++p5) add({p1, p2, p3, p4, p5, 6});
                    for (int p5 = 1; p5 <= 5; ++p5) add({p1, p2, p3, p4, 6, p5});
                }
                for (int p4 = 1; p4 <= 5; ++p4) {
                    add({p1, p2, p3, 6, p4});
                    for (int p5 = 1; p5 <= p4; ++p5) add({p1, p2, p3, 6, p4, p5});
                }
            }
            for (int p3 = 1; p3 <= p1; ++p3)
                for (int p4 = 1; p4 <= (p3 == p1 ? p2 : p3); ++p4) add({p1, p2, 6, p3, p4});
        }
    }
    std::vector<std::string> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(codes.size(), 1511u);
    for (const std::string& c : codes) touch(folder + "/" + c + ".rtbw");
    EXPECT_EQ(scan_output(folder), "info string Found 1511 WDL and 0 DTZ tablebase files (up to 7-man).\n");
}

TEST_F(Registry, SymmetricMaterialHasOneEntryAndColoursShareARecord) {
    touch(folder + "/KRvKR.rtbw");
    touch(folder + "/KRvKB.rtbw");
    scan_output(folder);
    const TablebaseRegistry& r = tablebase_registry();
    TablebaseTable* krkr = r.find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KRkr4 w - - 0 1"));
    ASSERT_NE(krkr, nullptr);
    EXPECT_EQ(krkr->key, krkr->key2);
    TablebaseTable* krkb = r.find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KRkb4 w - - 0 1"));
    ASSERT_NE(krkb, nullptr);
    // White king and bishop against king and rook: the same record, under its key2.
    EXPECT_EQ(r.find(TableKind::WDL, material_key("8/8/8/8/8/8/8/KBkr4 w - - 0 1")), krkb);
    EXPECT_EQ(krkb->key2, material_key("8/8/8/8/8/8/8/KBkr4 w - - 0 1"));
    EXPECT_NE(r.find(TableKind::DTZ, krkb->key2), nullptr);
    EXPECT_EQ(krkb->piece_count, 4);
    EXPECT_TRUE(krkb->has_unique_pieces);
    EXPECT_FALSE(krkb->has_pawns);
}

TEST_F(Registry, FirstFolderWithTheFileIsUsedAndItsNameFollowsTheColours) {
    const std::string second = folder + "/second";
    std::filesystem::create_directories(second);
    write_solved_tables(second, {"KRvK"});
    touch(folder + "/KRvK.rtbw", 80);  // found first; its header does not decode
    scan_output(folder + ";" + second);
    StateInfo st;
    Position pos;
    // Black king and rook against the white king: the file KRvK is read.
    pos.set_from_fen("8/8/8/8/8/2k5/r7/K7 w - - 0 1", false, &st);
    testing::internal::CaptureStderr();
    ProbeStatus s;
    tablebase_wdl_lookup(pos, &s);
    EXPECT_EQ(s, PROBE_FAIL);
    tablebase_wdl_lookup(pos, &s);
    EXPECT_EQ(s, PROBE_FAIL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Corrupted table in file " + folder + "/KRvK.rtbw\n");
    // A second scan reads the second folder once the first no longer has the file.
    std::filesystem::remove(folder + "/KRvK.rtbw");
    scan_output(folder + ";" + second);
    tablebase_wdl_lookup(pos, &s);
    EXPECT_NE(s, PROBE_FAIL);
}

TEST_F(Registry, ThreadsRacingOnOneTableMapItOnce) {
    write_solved_tables(folder, {"KQvK"});
    scan_output(folder);
    StateInfo st;
    Position pos;
    pos.set_from_fen("8/8/8/8/8/2k5/q7/K7 b - - 0 1", false, &st);
    TablebaseTable* t = tablebase_registry().find(TableKind::WDL, st.material_key);
    ASSERT_NE(t, nullptr);
    std::atomic<int> go{0};
    const std::uint8_t* seen[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = t->ensure_mapped(pos);
        });
    go = 1;
    for (auto& th : threads) th.join();
    for (const std::uint8_t* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(t->base_address, seen[0]);
}

// A damaged file is left out when the folders are scanned, with an info string, instead of
// ending the process at its first probe from a search thread: a left-out WDL file takes its
// material out of the registry, a left-out DTZ file reads as a missing one.
TEST_F(Registry, DamagedFilesAreLeftOutAtTheScan) {
    struct Case {
        const char* file;
        std::size_t size;
        bool magic;
        const char* problem;
    };
    const Case cases[] = {
        {"KRvK.rtbw", 17, true, "its size, 17 bytes, is not 16 more than a multiple of 64"},
        {"KRvK.rtbw", 0, false, "its size, 0 bytes, is not 16 more than a multiple of 64"},
        {"KRvK.rtbw", 80, false, "it is not a WDL table"},
        {"KRvK.rtbz", 81, true, "its size, 81 bytes, is not 16 more than a multiple of 64"},
        {"KRvK.rtbz", 80, false, "it is not a DTZ table"},
    };
    StateInfo st;
    Position pos;
    pos.set_from_fen("8/8/8/8/8/2k5/R7/K7 w - - 0 1", false, &st);
    for (const Case& c : cases) {
        scan("");  // lets the mapped files of the case before go
        scratch::remove(folder);
        std::filesystem::create_directories(folder);
        write_solved_tables(folder, {"KRvK"});
        touch(folder + "/" + c.file, c.size, c.magic);
        const bool wdl = std::string(c.file).find(".rtbw") != std::string::npos;
        const std::string found = wdl ? "info string Found 0 WDL and 1 DTZ tablebase files (up to 0-man).\n"
                                      : "info string Found 1 WDL and 0 DTZ tablebase files (up to 3-man).\n";
        EXPECT_EQ(scan_output(folder), "info string Tablebase file " + folder + "/" + c.file +
                                           " left out: " + c.problem + "\n" + found);
        ProbeStatus s;
        const int v = tablebase_wdl_lookup(pos, &s);
        if (wdl) {
            EXPECT_EQ(s, PROBE_FAIL) << c.file;
            continue;
        }
        EXPECT_NE(s, PROBE_FAIL) << c.file;
        EXPECT_EQ(v, 2) << c.file;  // the rook wins
        tablebase_dtz_lookup(pos, &s);
        EXPECT_EQ(s, PROBE_FAIL) << c.file;
    }
}

}  // namespace
