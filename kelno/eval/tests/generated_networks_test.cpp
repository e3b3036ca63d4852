// The networks of our own generator, as files and as the program's built-in copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "kelno/eval/builtin_networks.h"
#include "kelno/eval/network.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string builtin_bytes(BuiltinNetworkKind kind) {
  const BuiltinNetworkBytes b = builtin_network_bytes(kind);
  return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

TEST(GeneratedNetworks, EmbeddedCopiesAreTheGeneratedFiles) {
  ASSERT_TRUE(register_embedded_networks());
  EXPECT_EQ(builtin_bytes(BuiltinNetworkKind::Big),
            read_file(fs::path(KELNO_TEST_NETWORK_DIR) / "nn-5e0a6b3f41c7.nnue"));
  EXPECT_EQ(builtin_bytes(BuiltinNetworkKind::Small),
            read_file(fs::path(KELNO_TEST_NETWORK_DIR) / "nn-a2d97c10e84b.nnue"));
}

template <std::uint32_t L>
void check_round_trip(BuiltinNetworkKind kind) {
  auto network = Testing::make_zero_network<L>();
  std::string name(Architecture<L>::default_name);
  network->load_named("", name);
  ASSERT_EQ(network->file_info.current_name.view(), name);
  const std::string description(network->file_info.description.view());
  EXPECT_NE(description.find("kelno_netgen"), std::string::npos) << description;
  EXPECT_LE(description.size(), 256u);
  // Writing what was read reproduces the built-in copy byte for byte.
  EXPECT_EQ(Testing::network_bytes(*network, description), builtin_bytes(kind));
  // Every weight but the piece-square PSQT weights is zero.
  for (const auto& stack : network->stacks) {
    for (auto v : stack.affine_1_biases) ASSERT_EQ(v, 0);
    for (auto v : stack.affine_1_weights) ASSERT_EQ(v, 0);
    ASSERT_EQ(stack.affine_3_bias[0], 0);
  }
  for (auto v : network->transformer.biases) ASSERT_EQ(v, 0);
}

TEST(GeneratedNetworks, BuiltInCopiesLoadAndRoundTrip) {
  ASSERT_TRUE(register_embedded_networks());
  check_round_trip<kSmallWidth>(BuiltinNetworkKind::Small);
  check_round_trip<kBigWidth>(BuiltinNetworkKind::Big);
}

TEST(GeneratedNetworks, FolderOfGeneratedFilesLoadsByPath) {
  // What the judge does when KELNO_RESEAUX names the folder: the options become folder + "/" +
  // default name, which are not the default names, so the files themselves are read.
  auto network = Testing::make_zero_network<kSmallWidth>();
  std::string name = std::string(KELNO_TEST_NETWORK_DIR) + "/nn-a2d97c10e84b.nnue";
  network->load_named("", name);
  EXPECT_EQ(network->file_info.current_name.view(), name);
  EXPECT_FALSE(network->check_loaded_text(name, nullptr));
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
