/*
 * Tests how a network is found by name, loaded, checked against the requested name and exported.
 * The fixture installs a small network as the built-in copy and works in a temporary folder, where
 * tests place good or damaged files. load_named reports nothing itself: success shows in file_info
 * and the parameters, and check_loaded_text afterwards returns an error text or nothing. The
 * current folder, the built-in networks and the console writer are process-wide state, which the
 * fixture sets up and puts back around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kelno/eval/builtin_networks.h"
#include "kelno/eval/network.h"
#include "kelno/eval/network_console.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

namespace fs = std::filesystem;
using Testing::make_random_network;
using Testing::network_bytes;

// These must equal the default names the networks are built with, because the tests compare names,
// messages and exported files with them.
constexpr const char* kSmallDefault = "nn-a2d97c10e84b.nnue";
constexpr const char* kBigDefault = "nn-5e0a6b3f41c7.nnue";

// Truncating lets a test reuse one file name for several damaged versions without leaving old
// bytes at the end.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps the bytes exact for comparison with a serialised network. A file that can't be
// opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool same_parameters(const SmallNetwork& a, const SmallNetwork& b) {
    return std::memcmp(&a.transformer, &b.transformer, sizeof a.transformer) == 0 &&
           std::memcmp(&a.stacks, &b.stacks, sizeof a.stacks) == 0;
}

// A private working folder (made the current folder), a program folder inside it, a built-in
// small network held in memory, and a listener and console that record what they receive.
class NetworkLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_folder = fs::current_path();
        // The test name is part of the path, which keeps tests of this fixture out of each other's
        // folders.
        root = fs::temp_directory_path() /
               ("kelno_loading_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, so that a test expecting a missing
        // file doesn't find one.
        fs::remove_all(root);
        fs::create_directories(root / "program");
        fs::current_path(root);
        program_folder = (root / "program").string() + "/";

        builtin = make_random_network<kSmallWidth>(21);
        builtin_bytes = network_bytes(*builtin, "built-in small network");
        // Made from a different seed than the built-in network, so comparing parameters tells
        // which source a load used.
        other = make_random_network<kSmallWidth>(22);
        other_bytes = network_bytes(*other, "another small network");
        // The first argument, for the big network, stays empty. The bytes belong to a fixture
        // member, so they stay alive until TearDown has removed the installed entry.
        install_builtin_networks({}, {reinterpret_cast<const unsigned char*>(builtin_bytes.data()),
                                      static_cast<std::uint32_t>(builtin_bytes.size())});
        // The writer captures this, so TearDown has to remove it before the fixture is destroyed.
        set_console_writer([this](std::string_view line) { console.emplace_back(line); });
        network = std::make_unique<SmallNetwork>(Networks::default_small_info(), BuiltinNetworkKind::Small);
    }
    void TearDown() override {
        set_console_writer(nullptr);
        install_builtin_networks({}, {});
        // Leaves the temporary folder before deleting it, as some platforms refuse to remove the
        // current folder. The error_code overload keeps a failed deletion from throwing.
        fs::current_path(previous_folder);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // An empty result means the check passed; otherwise it holds the error text. What the listener
    // is told collects in heard.
    std::optional<std::string> check(const std::string& name) {
        return network->check_loaded_text(name, [this](std::string_view t) { heard.emplace_back(t); });
    }

    fs::path previous_folder, root;
    std::string program_folder;
    std::unique_ptr<SmallNetwork> builtin, other, network;
    std::string builtin_bytes, other_bytes;
    std::vector<std::string> console, heard;
};

TEST_F(NetworkLoading, DefaultNameReadsTheBuiltInCopyEvenWithAFileOfThatName) {
    // The file holds the other network, so reading it in place of the built-in copy would change
    // both the description and the parameters.
    write_file(root / kSmallDefault, other_bytes);
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    EXPECT_EQ(network->file_info.current_name.view(), kSmallDefault);
    EXPECT_EQ(network->file_info.description.view(), "built-in small network");
    EXPECT_TRUE(same_parameters(*network, *builtin));
    EXPECT_FALSE(check(kSmallDefault));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "NNUE evaluation using nn-a2d97c10e84b.nnue (6MiB, (22528, 128, 15, 32, 1))");
}

TEST_F(NetworkLoading, EmptyNameStandsForTheDefaultName) {
    std::string name;
    network->load_named(program_folder, name);
    // load_named takes the name by reference and replaces an empty one with the default.
    EXPECT_EQ(name, kSmallDefault);
    EXPECT_EQ(network->file_info.current_name.view(), kSmallDefault);
    EXPECT_FALSE(check(""));
}

TEST_F(NetworkLoading, FileIsLookedForInTheWorkingFolderThenTheProgramFolder) {
    // Nothing of this name exists in the working folder, so the load has to go on to the program
    // folder.
    write_file(root / "program" / "mine.nnue", other_bytes);
    std::string name = "mine.nnue";
    network->load_named(program_folder, name);
    EXPECT_EQ(network->file_info.current_name.view(), "mine.nnue");
    EXPECT_TRUE(same_parameters(*network, *other));

    // The working folder comes first.
    write_file(root / "first.nnue", builtin_bytes);
    write_file(root / "program" / "first.nnue", other_bytes);
    name = "first.nnue";
    network->load_named(program_folder, name);
    EXPECT_TRUE(same_parameters(*network, *builtin));
}

TEST_F(NetworkLoading, FullPathIsLoadedAndRecordedAsGiven) {
    write_file(root / "deep.nnue", other_bytes);
    std::string name = (root / "deep.nnue").string();
    network->load_named(program_folder, name);
    // The whole path is recorded, not just the file name, so a later check must ask for the same
    // path to succeed.
    EXPECT_EQ(network->file_info.current_name.view(), name);
    EXPECT_FALSE(check(name));
}

TEST_F(NetworkLoading, MissingFileFailsTheCheckWithTheFiveErrorLines) {
    std::string name = "absent.nnue";
    network->load_named(program_folder, name);
    // "None" is the recorded name of a network that has never been loaded. It differs from the
    // requested name, which is what makes the check fail.
    EXPECT_EQ(network->file_info.current_name.view(), "None");
    const auto error = check(name);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error,
              "ERROR: Network evaluation parameters compatible with the engine must be available.\n"
              "ERROR: The network file absent.nnue was not loaded successfully.\n"
              "ERROR: The UCI option EvalFile might need to spe"
              "cify the full path, including the "
              "directory name, to the network file.\n"
              "ERROR: The default net can be downloaded from: https://kelno.example/networks/"
              "nn-a2d97c10e84b.nnue\n"
              "ERROR: The engine will be terminated now.\n");
    EXPECT_TRUE(heard.empty());
}

TEST_F(NetworkLoading, DamagedFilesAreRefusedAndThePreviousNetworkStaysIntact) {
    // Loads a good network first, so there are a name, a description and parameters that every
    // failed load below must leave unchanged.
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    ASSERT_TRUE(same_parameters(*network, *builtin));

    std::string wrong_version = other_bytes;
    // Flips the lowest bit of the first version byte; the same change at offset 4 below damages
    // the network hash.
    wrong_version[0] ^= 1;
    std::string wrong_hash = other_bytes;
    wrong_hash[4] ^= 1;
    const std::string long_description = network_bytes(*other, std::string(257, 'x'));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated in the weights", other_bytes.substr(0, other_bytes.size() / 2)},
        {"truncated by one byte", other_bytes.substr(0, other_bytes.size() - 1)},
        {"wrong version", wrong_version},
        {"wrong network hash", wrong_hash},
        {"bytes after the end", other_bytes + "x"},
        {"description over 256 characters", long_description},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root / "damaged.nnue", c.bytes);
        std::string file = "damaged.nnue";
        network->load_named(program_folder, file);
        EXPECT_EQ(network->file_info.current_name.view(), kSmallDefault);
        EXPECT_EQ(network->file_info.description.view(), "built-in small network");
        EXPECT_TRUE(same_parameters(*network, *builtin));
        // The recorded name is still the default, so asking for the damaged file fails even though
        // a usable network is in place.
        const auto error = check(file);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("ERROR: The network file damaged.nnue was not loaded successfully.\n"),
                  std::string::npos);
    }
    // A description of exactly 256 characters is accepted.
    write_file(root / "long.nnue", network_bytes(*other, std::string(256, 'y')));
    std::string file = "long.nnue";
    network->load_named(program_folder, file);
    EXPECT_EQ(network->file_info.current_name.view(), "long.nnue");
}

// A network that holds nothing loaded is read in place: a damaged file leaves it unloaded, and
// a good load after garbage gives the same bytes, padding included, as a load through staging.
TEST_F(NetworkLoading, UnloadedNetworkReadInPlace) {
    // Takes raw memory, padding included, so bytes that no parameter covers are compared too.
    auto bytes_of = [](const SmallNetwork& n) {
        std::string b(reinterpret_cast<const char*>(&n.transformer), sizeof n.transformer);
        b.append(reinterpret_cast<const char*>(&n.stacks), sizeof n.stacks);
        return b;
    };
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    const std::string staged = bytes_of(*network);  // loaded over zeros

    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"truncated in the weights", other_bytes.substr(0, other_bytes.size() / 2)},
        {"bytes after the end", other_bytes + "x"},
        {"description over 256 characters", network_bytes(*other, std::string(257, 'x'))},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        auto fresh =
            std::make_unique<SmallNetwork>(Networks::default_small_info(), BuiltinNetworkKind::Small);
        // Fills the parameters with a pattern, so any byte the later good load fails to set,
        // padding included, differs from the staged copy. The cast to void* avoids the compiler
        // warning about memset on a class type.
        std::memset(static_cast<void*>(&fresh->transformer), 0xAB, sizeof fresh->transformer);
        std::memset(static_cast<void*>(&fresh->stacks), 0xAB, sizeof fresh->stacks);
        write_file(root / "damaged.nnue", c.bytes);
        std::string file = "damaged.nnue";
        fresh->load_named(program_folder, file);
        EXPECT_EQ(fresh->file_info.current_name.view(), "None");
        EXPECT_TRUE(fresh->check_loaded_text(file, nullptr));
        std::string default_name = kSmallDefault;
        // Loads into the same object right after the failure, so leftovers of a partly read file
        // would show up as well.
        fresh->load_named(program_folder, default_name);
        EXPECT_EQ(fresh->file_info.current_name.view(), kSmallDefault);
        EXPECT_EQ(fresh->file_info.description.view(), "built-in small network");
        // Compares inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of binary data on a
        // mismatch.
        EXPECT_TRUE(bytes_of(*fresh) == staged);
    }
}

TEST_F(NetworkLoading, OverLongNameIsNotLoadedAndTheCheckRefusesIt) {
    const std::string name(300, 'n');
    std::string requested = name;
    network->load_named(program_folder, requested);
    EXPECT_EQ(network->file_info.current_name.view(), "None");
    const auto error = check(name);
    ASSERT_TRUE(error);
    // The error text quotes all 300 characters, so the requested name is not shortened on its way
    // into the message.
    EXPECT_NE(error->find("The network file " + name + " was not loaded"), std::string::npos);
}

TEST_F(NetworkLoading, AlreadyLoadedNameReadsNothing) {
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    install_builtin_networks({}, {});  // a second read would now fail
    network->load_named(program_folder, name);
    EXPECT_EQ(network->file_info.current_name.view(), kSmallDefault);
    EXPECT_TRUE(same_parameters(*network, *builtin));
}

TEST_F(NetworkLoading, ExportWritesTheDefaultNetworkUnderItsName) {
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    EXPECT_TRUE(network->export_to_file(std::nullopt));
    // The exported file equals the built-in bytes exactly, description included, and lands in the
    // working folder.
    EXPECT_EQ(read_file(root / kSmallDefault), builtin_bytes);
    EXPECT_EQ(console, std::vector<std::string>{"Network saved successfully to nn-a2d97c10e84b.nnue"});
}

TEST_F(NetworkLoading, ExportOfAFileNetworkNeedsAName) {
    write_file(root / "mine.nnue", other_bytes);
    std::string name = "mine.nnue";
    network->load_named(program_folder, name);
    // Without a file name an export is accepted just for the default network; this one came from a
    // file and is refused with its own message.
    EXPECT_FALSE(network->export_to_file(std::nullopt));
    EXPECT_TRUE(network->export_to_file(std::string("copy.nnue")));
    EXPECT_EQ(read_file(root / "copy.nnue"), other_bytes);
    EXPECT_EQ(console,
              (std::vector<std::string>{"Failed to export a net. A non-embedded net can only be saved if the "
                                        "filename is spe"
                                        "cified",
                                        "Network saved successfully to copy.nnue"}));
}

// The first export fails because nothing has been loaded, the second because its folder doesn't
// exist. Both give the same console line.
TEST_F(NetworkLoading, NeverLoadedOrUnwritableExportFails) {
    EXPECT_FALSE(network->export_to_file(std::string("never.nnue")));
    std::string name = kSmallDefault;
    network->load_named(program_folder, name);
    EXPECT_FALSE(network->export_to_file((root / "no_such_folder" / "x.nnue").string()));
    EXPECT_EQ(console, (std::vector<std::string>{"Failed to export a net", "Failed to export a net"}));
}

TEST(NetworkCheck, BigNetworkSuccessText) {
    auto network = Testing::make_zero_network<kBigWidth>();
    // Sets the recorded name by hand without loading anything: the check goes by the name and
    // doesn't look at the zeroed parameters. The empty request below stands for the default name.
    network->file_info.current_name.assign(kBigDefault);
    std::string heard;
    EXPECT_FALSE(network->check_loaded_text("", [&](std::string_view t) { heard = t; }));
    EXPECT_EQ(heard, "NNUE evaluation using nn-5e0a6b3f41c7.nnue (125MiB, (102384, 1024, 15, 32, 1))");
}

TEST(NetworkCheckDeathTest, MismatchEndsTheProcessAfterTheListener) {
    // The threadsafe style runs the test program afresh for each death test instead of continuing
    // in a forked copy, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Networks are far too large for a thread's stack.
    const auto network =
        std::make_unique<SmallNetwork>(Networks::default_small_info(), BuiltinNetworkKind::Small);
    // The pattern is matched against the child's stderr, where the listener prints, so the message
    // must be delivered before the process exits with code 1.
    EXPECT_EXIT(network->check_loaded("x.nnue",
                                      [](std::string_view t) { std::fputs(std::string(t).c_str(), stderr); }),
                ::testing::ExitedWithCode(1), "ERROR: The network file x.nnue was not loaded");
    // Without a listener the process must still end with code 1; the empty pattern accepts
    // whatever is on stderr.
    EXPECT_EXIT(network->check_loaded("x.nnue", nullptr), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
