/*
 * Pins the network content hash: first the byte hash and the combining step against formulas
 * written out in full, then whole networks, where equal content must agree and a changed
 * description, weight or kind must show.
 */
#include "kelno/eval/content_hash.h"

#include <gtest/gtest.h>

#include "kelno/eval/network.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

TEST(ContentHash, BytesAboveSevenBitsAreSignExtended) {
    const unsigned char byte = 0x80;
    // 0x80 is widened as a signed value, so the upper 56 bits are set before mixing; 0x41 has its
    // top bit clear and goes in unchanged.
    const std::uint64_t expected = (0xCBF29CE484222325ull ^ 0xFFFFFFFFFFFFFF80ull) * 0x100000001B3ull;
    EXPECT_EQ(fnv1a_signed_bytes(&byte, 1), expected);
    const unsigned char low = 0x41;
    EXPECT_EQ(fnv1a_signed_bytes(&low, 1), (0xCBF29CE484222325ull ^ 0x41) * 0x100000001B3ull);
    EXPECT_EQ(fnv1a_signed_bytes(nullptr, 0), 0xCBF29CE484222325ull);
}

TEST(ContentHash, CombineWraps) {
    EXPECT_EQ(hash_combine(0, 0), 0x9E3779B9ull);
    const std::uint64_t s = 0xFFFFFFFFFFFFFFFFull;
    // With s all ones the sum passes 64 bits and must wrap.
    EXPECT_EQ(hash_combine(s, 1), s ^ (1 + 0x9E3779B9ull + (s << 6) + (s >> 2)));
}

TEST(ContentHash, FollowsContentNamesAndInitialisation) {
    auto a = Testing::make_random_network<kSmallWidth>(1);
    auto b = Testing::make_random_network<kSmallWidth>(1);
    EXPECT_EQ(a->content_hash(), 0u);  // never loaded
    a->initialise();
    b->initialise();
    EXPECT_NE(a->content_hash(), 0u);
    EXPECT_EQ(a->content_hash(), b->content_hash());
    b->file_info.description.assign("changed");
    EXPECT_NE(a->content_hash(), b->content_hash());
    b->file_info.description.assign("");
    b->stacks[7].affine_3_weights[31] ^= 1;
    EXPECT_NE(a->content_hash(), b->content_hash());
    // Undoes the flip, so the weight plays no part in the next difference.
    b->stacks[7].affine_3_weights[31] ^= 1;
    b->builtin_kind = BuiltinNetworkKind::Big;
    EXPECT_NE(a->content_hash(), b->content_hash());
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
