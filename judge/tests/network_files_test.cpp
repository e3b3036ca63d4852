// A KELNO_RESEAUX folder whose network files are FIFOs: the start opens nothing that is no
// regular file (a FIFO's open would wait for a writer for ever), refuses both networks and
// judges on the built-in ones. The start runs in a fresh process of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "judge/bridge.h"
#include "judge/bridge_state.h"
#include "platform/process.h"

namespace {

#ifndef _WIN32
const char* const network_names[] = {"nn-5e0a6b3f41c7.nnue", "nn-a2d97c10e84b.nnue"};

[[noreturn]] void end_child(int status) {
    judge::release_engine();
    platform::quit_process(status);
}

// Runs in the child. Should the start wait on a FIFO, a watchdog gives it a writer that
// goes at once after a minute (the reader then sees the FIFO's end), so that the test fails
// instead of waiting for ever: the child then ends with 13.
[[noreturn]] void start_on_fifos(const std::string& folder) {
    platform::env_set("KELNO_RESEAUX", folder.c_str());
    std::atomic<bool> started{false}, released{false};
    std::thread watchdog([&] {
        for (int tenths = 0; tenths < 600 && !started; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (!started) {
            for (const char* name : network_names) {
                const int writer = open((folder + "/" + name).c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    released = true;
                    close(writer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    char err[600] = {};
    const bool ready = kl_demarrer("judge_tests", 64, err, sizeof err);
    started = true;
    watchdog.join();
    if (released) end_child(13);
    if (!ready) end_child(11);
    const std::string note = "KELNO_RESEAUX " + folder + " : 2 reseau(x) illisible(s), reseaux integres utilises";
    if (note != err) end_child(12);
    char best[8] = "unset";
    char pv[256] = "";
    std::int32_t depth = 0, score = 0, mate = 0;
    const int result = kl_arbitrer("startpos", "", "", 50, best, &depth, &score, &mate, pv, sizeof pv);
    end_child(result != 1 || std::strlen(best) < 4 ? 14 : 0);
}
#endif

TEST(JudgeNetworkFiles, FifosInTheFolderAreRefusedAndTheBuiltInNetworksServe) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX's";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder =
        ::testing::TempDir() + "kelno_network_fifos_" + std::to_string(platform::process_id());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : network_names) ASSERT_EQ(mkfifo((folder + "/" + name).c_str(), 0600), 0);
    EXPECT_EXIT(start_on_fifos(folder), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(folder);
#endif
}

}  // namespace
