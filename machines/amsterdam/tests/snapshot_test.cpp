// The game cache: the least recently used slot is replaced, the longest matching game wins,
// keys and move prefixes must match exactly, and a hit puts the slot's game in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machines/amsterdam/snapshot.h"
#include "machines/amsterdam/tests/test_machine.h"

namespace brisel::amsterdam::test {
namespace {

// Puts a game into the live front end and record, ready for ams_cache_store. The moves are
// recorded as text only: the board stays as rules_init leaves it, whatever the key or the moves.
void set_game(const char* key, const std::vector<const char*>& moves) {
    std::strncpy(ams_fe.game_key, key, kKeyRoom - 1);
    toolkit::GameRecord& record = ams_unit().record;
    record.count = static_cast<int32_t>(moves.size());
    // Five bytes take a four-letter move such as e2e4 together with its terminator.
    for (size_t i = 0; i < moves.size(); ++i) std::strncpy(record.moves[i], moves[i], 5);
    toolkit::rules_init(&record.board);
}

std::vector<AmsMoveText> request(const std::vector<const char*>& moves) {
    // The spare element keeps data() pointing at a real entry when the request has no moves.
    std::vector<AmsMoveText> texts(moves.size() + 1);
    for (size_t i = 0; i < moves.size(); ++i) std::strncpy(texts[i], moves[i], 5);
    return texts;
}

class AmsCache : public ::testing::Test {
  protected:
    void SetUp() override {
        power_on();
        // The cache outlives a single test, and the slot numbers expected below count from an
        // empty one.
        ams_cache_clear();
    }
};

TEST_F(AmsCache, LongestMatchingGameWinsAndKeysMustBeEqual) {
    struct Stored {
        const char* key;
        std::vector<const char*> moves;
    };
    const Stored kStored[] = {
        {"", {"e2e4"}},                                 // slot 0
        {"", {"e2e4", "e7e5"}},                         // slot 1
        {"", {"d2d4", "d7d5"}},                         // slot 2
        {"8/8/8/8/8/8/8/K6k w - -", {"e2e4", "e7e5"}},  // slot 3: another start
        {"", {"e2e4", "c7c5", "g1f3"}},                 // slot 4
    };
    for (const Stored& s : kStored) {
        set_game(s.key, s.moves);
        ASSERT_EQ(ams_cache_store(), 1);
    }
    struct Case {
        const char* what;
        const char* key;
        std::vector<const char*> moves;
        // Index of the slot that must be hit, which is its row in kStored, or -1 for a miss.
        int want;
    };
    // A slot hits when its key is equal and it holds all n requested moves or the first n - 1. For
    // e2e4 e7e6, slot 1 has the right length but differs at e7e5, so slot 0 with e2e4 alone wins.
    const Case kCases[] = {
        {"n moves beats n - 1 stored earlier", "", {"e2e4", "e7e5"}, 1},
        {"one move missing", "", {"e2e4", "e7e5", "g1f3"}, 1},
        {"two moves missing is no hit", "", {"d2d4", "d7d5", "c2c4", "e7e6"}, -1},
        {"a prefix that differs", "", {"e2e4", "e7e6"}, 0},
        {"the FEN game", "8/8/8/8/8/8/8/K6k w - -", {"e2e4", "e7e5"}, 3},
        {"a start-position game never matches a FEN slot", "8/8/8/8/8/8/8/K6k w - -", {"d2d4", "d7d5"}, -1},
        {"a shorter request than every slot", "", {}, -1},
    };
    for (const Case& c : kCases) {
        std::vector<AmsMoveText> texts = request(c.moves);
        // Raised before each lookup, so that the 0 expected after a hit cannot be left over from
        // an earlier case.
        ams_fe.ent_pending = 1;
        EXPECT_EQ(ams_cache_find(static_cast<int>(c.moves.size()), texts.data(), c.key), c.want) << c.what;
        if (c.want >= 0) {
            EXPECT_EQ(ams_fe.ent_pending, 0) << c.what;
            EXPECT_EQ(ams_fe.game_synced, 1) << c.what;
            EXPECT_STREQ(ams_fe.game_key, c.key) << c.what;
            // The record takes the slot's length, not the request's: asking for e2e4 e7e5 g1f3
            // leaves two moves in it.
            EXPECT_EQ(ams_unit().record.count, ams_game_cache[c.want].count) << c.what;
        }
    }
}

TEST_F(AmsCache, StoreReplacesTheLeastRecentlyUsedSlot) {
    for (int i = 0; i < kCacheSlots; ++i) {
        // Gives a2a3 to h2h3, then a2a4 to h2h4, so up to 16 slots hold different games.
        std::string move = std::string(1, static_cast<char>('a' + i % 8)) + "2" +
                           std::string(1, static_cast<char>('a' + i % 8)) + (i < 8 ? "3" : "4");
        set_game("", {move.c_str()});
        ASSERT_EQ(ams_cache_store(), 1);
    }
    // A hit on slot 0 makes slot 1 the least recently used.
    std::vector<AmsMoveText> texts = request({"a2a3"});
    ASSERT_EQ(ams_cache_find(1, texts.data(), ""), 0);
    set_game("", {"h2h4", "h7h5"});
    ASSERT_EQ(ams_cache_store(), 1);
    // Two moves tell the new game from the one-move games that filled the cache.
    EXPECT_EQ(ams_game_cache[1].count, 2);
    EXPECT_STREQ(ams_game_cache[1].moves[0], "h2h4");
    EXPECT_STREQ(ams_game_cache[0].moves[0], "a2a3");
}

TEST_F(AmsCache, HitRestoresTheMachineWithoutItsLeds) {
    ams_memory[0x100] = 0x5A;
    ams_devices.lcd_register = 0x12345678;
    set_game("", {"e2e4"});
    ASSERT_EQ(ams_cache_store(), 1);
    // Spoils the stored values, so that only a restore can bring them back.
    ams_memory[0x100] = 0;
    ams_devices.lcd_register = 0;
    ams_devices.led_accumulator[3] = 0xFF;
    // One move longer than the stored game, so the hit is on n - 1 moves and the record ends with
    // one.
    std::vector<AmsMoveText> texts = request({"e2e4", "e7e5"});
    ASSERT_EQ(ams_cache_find(2, texts.data(), ""), 0);
    EXPECT_EQ(ams_memory[0x100], 0x5A);
    EXPECT_EQ(ams_devices.lcd_register, 0x12345678u);
    EXPECT_EQ(ams_devices.led_accumulator[3], 0);
    EXPECT_EQ(ams_unit().record.count, 1);
}

}  // namespace
}  // namespace brisel::amsterdam::test
