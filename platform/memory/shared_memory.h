// Named, system-wide shared memory and named mutexes, through which processes of the same
// program share one copy of read-only data.
//
// On Windows the names are those of file mappings and mutexes ("Local\..." names). On Linux
// they become POSIX shared-memory objects ("Local\" dropped, "/" put in front); a mutex is a
// lock on an object of its own name, which the system releases if its holder dies. A Linux
// object is removed when its last user releases it, or at that user's exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Memory {

class SharedMemory {
  public:
    SharedMemory() = default;
    ~SharedMemory() { release(); }
    SharedMemory(SharedMemory&& other) noexcept { *this = static_cast<SharedMemory&&>(other); }
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object, zero-filled, or opens the existing one of that name. With
    // `try_large_pages`, first in large pages (Windows, when the process may lock memory).
    bool create_or_open(const std::string& name, std::size_t size, bool try_large_pages);
    // Maps the whole object read-write.
    bool map();
    // Unmaps and closes; safe to call more than once.
    void release();

    void* data() const { return view_; }
    std::size_t size() const { return size_; }
    bool opened() const { return handle_ != kNoHandle; }
    // System error code of the last step that failed.
    std::uint32_t error_code() const { return error_; }

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    void* view_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;
    std::uint32_t error_ = 0;
};

class NamedMutex {
  public:
    NamedMutex() = default;
    ~NamedMutex() { close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool create(const std::string& name);  // creates or opens; not owned afterwards
    // Waits until held; false on any failure. A holder that ended without unlocking (Windows
    // calls the mutex abandoned) leaves it held by this caller all the same, with *abandoned
    // set: what it guarded may be half done and is to be done again.
    bool lock(bool* abandoned = nullptr);
    bool unlock();
    void close();
    std::uint32_t error_code() const { return error_; }

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::string name_;
    std::uint32_t error_ = 0;
};

// The system's message for an error code, as it comes; empty for 0.
std::string system_error_text(std::uint32_t code);

// The path of the running executable as the system reports it.
std::string executable_path();

}  // namespace Platform::Memory
