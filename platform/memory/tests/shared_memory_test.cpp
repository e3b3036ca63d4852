#include "platform/memory/shared_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace Platform::Memory {
namespace {

std::string unique_name(const char* what) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string("Local\\kl_test_") + what + "_" + std::to_string(now);
}

TEST(SharedMemory, SecondOpeningOfANameSeesTheSameBytes) {
    const std::string name = unique_name("same");
    SharedMemory first, second;
    ASSERT_TRUE(first.create_or_open(name, 1 << 16, true));
    ASSERT_TRUE(first.map());
    auto* a = static_cast<unsigned char*>(first.data());
    for (int i = 0; i < 1 << 16; i += 4096) ASSERT_EQ(a[i], 0);  // a new object is zero-filled
    std::memcpy(a, "shared", 7);

    ASSERT_TRUE(second.create_or_open(name, 1 << 16, false));
    ASSERT_TRUE(second.map());
    EXPECT_STREQ(static_cast<const char*>(second.data()), "shared");
    EXPECT_NE(first.data(), second.data());
}

TEST(SharedMemory, ObjectEndsWithItsLastUser) {
    const std::string name = unique_name("ends");
    {
        SharedMemory m;
        ASSERT_TRUE(m.create_or_open(name, 4096, false));
        ASSERT_TRUE(m.map());
        static_cast<char*>(m.data())[0] = 'x';
        SharedMemory moved = std::move(m);
        EXPECT_FALSE(m.opened());
        EXPECT_TRUE(moved.opened());
    }
    SharedMemory again;
    ASSERT_TRUE(again.create_or_open(name, 4096, false));
    ASSERT_TRUE(again.map());
    EXPECT_EQ(static_cast<char*>(again.data())[0], 0);
}

TEST(NamedMutex, LockAndUnlock) {
    NamedMutex mutex;
    ASSERT_TRUE(mutex.create(unique_name("mutex") + "$mutex"));
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.unlock());
    mutex.close();
}

TEST(SystemErrorText, EmptyForZeroAndTextOtherwise) {
    EXPECT_EQ(system_error_text(0), "");
    EXPECT_FALSE(system_error_text(2).empty());
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const std::string path = executable_path();
    EXPECT_NE(path.find("platform_memory_tests"), std::string::npos) << path;
}

}  // namespace
}  // namespace Platform::Memory
