#include "platform/memory/shared_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#if !defined(_WIN32)
// True when an object of that (POSIX) name is still in the system.
bool object_exists(const std::string& name) {
    char path[256];
    std::snprintf(path, sizeof path, "/%s", name.c_str() + 6);  // "Local\\" dropped, "/" put in front
    const int fd = shm_open(path, O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A child that holds the object, marks its first byte and waits; then it is ended by the
// signal. SIGTERM, SIGINT, SIGHUP and SIGPIPE remove the object on the way out; SIGKILL cannot, and the
// next start finds the object without owners and makes it anew.
pid_t child_holding(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        SharedMemory m;
        if (m.create_or_open(name, 4096, false) && m.map()) static_cast<char*>(m.data())[0] = 'x';
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) pause();
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

TEST(SharedMemory, TerminationSignalsRemoveTheObject) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        const std::string name = unique_name("signal");
        const pid_t pid = child_holding(name);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(object_exists(name));
        kill(pid, signal_number);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
        EXPECT_FALSE(object_exists(name)) << signal_number;
    }
}

TEST(SharedMemory, ObjectLeftByKilledOwnersIsMadeAnew) {
    const std::string name = unique_name("left");
    const pid_t pid = child_holding(name);
    ASSERT_GT(pid, 0);
    SharedMemory shared;  // while the owner lives, its bytes are shared
    ASSERT_TRUE(shared.create_or_open(name, 4096, false));
    ASSERT_TRUE(shared.map());
    EXPECT_EQ(static_cast<char*>(shared.data())[0], 'x');
    shared.release();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(object_exists(name));  // nobody could remove it
    SharedMemory again;
    ASSERT_TRUE(again.create_or_open(name, 4096, false));
    ASSERT_TRUE(again.map());
    EXPECT_EQ(static_cast<char*>(again.data())[0], 0);
}
#endif

// Locks the mutex on a thread that then ends without unlocking it (on Windows the mutex is
// then abandoned; a file lock goes with its descriptor).
void hold_and_end(const std::string& name) {
    std::thread([name] {
        NamedMutex holder;
        if (holder.create(name) && holder.lock()) holder.close();
    }).join();
}

// Whether another thread takes and releases the lock within a minute.
bool another_thread_locks(const std::string& name) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([name, done] {
        NamedMutex other;
        done->set_value(other.create(name) && other.lock() && other.unlock());
    }).detach();
    return result.wait_for(std::chrono::seconds(60)) == std::future_status::ready && result.get();
}

// A holder that ends without unlocking leaves the lock to the next caller, who must release
// it like any other hold: later lockers never wait for ever.
TEST(NamedMutex, HolderThatEndedWithoutUnlockingLeavesItToTheNext) {
    const std::string name = unique_name("abandoned") + "$mutex";
    NamedMutex mutex;
    ASSERT_TRUE(mutex.create(name));  // opened first, so that the holder's object stays
    hold_and_end(name);
    bool abandoned = false;
    ASSERT_TRUE(mutex.lock(&abandoned));
#ifdef _WIN32
    EXPECT_TRUE(abandoned);
#else
    EXPECT_FALSE(abandoned);
#endif
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(another_thread_locks(name));
    ASSERT_TRUE(mutex.lock(&abandoned));
    EXPECT_FALSE(abandoned);
    EXPECT_TRUE(mutex.unlock());
    mutex.close();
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
