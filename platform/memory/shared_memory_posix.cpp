#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/memory/shared_memory.h"
#include "platform/process.h"

namespace Platform::Memory {
namespace {

// "Local\kl_1$2$3" becomes "/kl_1$2$3": a POSIX name has one leading slash and no other.
std::string posix_name(const std::string& name) {
    std::string body = name.compare(0, 6, "Local\\") == 0 ? name.substr(6) : name;
    for (char& c : body)
        if (c == '/' || c == '\\') c = '_';
    return "/" + body;
}

// Objects this process still holds, by descriptor: at exit each one is removed when no other
// process holds it any more, since POSIX objects, unlike Windows mappings, outlive their users.
class LiveObjects {
  public:
    // Never destroyed: the exit handlers that empty it may run after static destructors.
    static LiveObjects& instance() {
        static LiveObjects* objects = new LiveObjects;
        return *objects;
    }
    void add(int fd, const std::string& name) {
        std::lock_guard guard(lock_);
        objects_[fd] = name;
    }
    // Forgets the descriptor; true when it was still registered (not yet handled at exit).
    bool forget(int fd, std::string& name) {
        std::lock_guard guard(lock_);
        const auto it = objects_.find(fd);
        if (it == objects_.end()) return false;
        name = it->second;
        objects_.erase(it);
        return true;
    }
    // Runs at exit and at a quick process end, when another thread may hold the lock: then the
    // objects stay (the next process of the same name reuses them).
    void release_all() {
        std::unique_lock guard(lock_, std::try_to_lock);
        if (!guard.owns_lock()) return;
        for (const auto& [fd, name] : objects_) close_and_remove_if_last(fd, name);
        objects_.clear();
    }
    static void close_and_remove_if_last(int fd, const std::string& name) {
        // Every user holds a shared lock; only the last one can take it exclusively.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            shm_unlink(name.c_str());
            shm_unlink((name + "$mutex").c_str());
        }
        ::close(fd);
    }

  private:
    LiveObjects() {
        std::atexit([] { LiveObjects::instance().release_all(); });
        platform::on_quit([] { LiveObjects::instance().release_all(); });
        install_termination_cleanup();
    }
    // SIGTERM, SIGINT, SIGHUP (a closed terminal or session) and SIGPIPE (the reader of the
    // output gone, as when an interface crashes) end the process without exit handlers: the
    // objects are removed first, then the signal is raised again with its
    // default action. A signal the process was told to ignore, or that has a handler
    // already, is left as it is.
    static void install_termination_cleanup() {
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
            struct sigaction current {};
            if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = on_termination;
            sigemptyset(&cleanup.sa_mask);
            cleanup.sa_flags = SA_RESETHAND;
            sigaction(signal_number, &cleanup, nullptr);
        }
    }
    static void on_termination(int signal_number) {
        instance().release_all();
        raise(signal_number);  // the default action again (SA_RESETHAND)
    }
    std::mutex lock_;
    std::map<int, std::string> objects_;
};

}  // namespace

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        view_ = other.view_;
        size_ = other.size_;
        name_ = std::move(other.name_);
        error_ = other.error_;
        other.handle_ = kNoHandle;
        other.view_ = nullptr;
    }
    return *this;
}

bool SharedMemory::create_or_open(const std::string& name, std::size_t size, bool) {
    release();
    const std::string path = posix_name(name);
    LiveObjects& live = LiveObjects::instance();
    const int fd = shm_open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        error_ = static_cast<std::uint32_t>(errno);
        return false;
    }
    // Every user holds a shared lock. An object that can be locked alone and has a size is
    // left over from users that were killed: it is removed and made anew, so that nothing a
    // dead process half wrote is taken up. A new object (size 0) is kept, locked shared.
    bool locked = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat left {};
        if (fstat(fd, &left) == 0 && left.st_size > 0 && shm_unlink(path.c_str()) == 0) {
            ::close(fd);
            return create_or_open(name, size, false);
        }
        locked = flock(fd, LOCK_SH) == 0;
    } else {
        locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
    }
    struct stat info {};
    if (!locked || fstat(fd, &info) != 0 ||
        (static_cast<std::size_t>(info.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        error_ = static_cast<std::uint32_t>(errno);
        ::close(fd);
        return false;
    }
    live.add(fd, path);
    handle_ = fd;
    size_ = size;
    name_ = path;
    return true;
}

bool SharedMemory::map() {
    // Populated at once: the whole object is read or written right after mapping, and one
    // request is far cheaper than a fault for every page.
    int flags = MAP_SHARED;
#if defined(MAP_POPULATE)
    flags |= MAP_POPULATE;
#endif
    void* view = mmap(nullptr, size_, PROT_READ | PROT_WRITE, flags, static_cast<int>(handle_), 0);
    if (view == MAP_FAILED) {
        error_ = static_cast<std::uint32_t>(errno);
        return false;
    }
    view_ = view;
    return true;
}

void SharedMemory::release() {
    if (view_ != nullptr) munmap(view_, size_);
    view_ = nullptr;
    if (handle_ != kNoHandle) {
        std::string name;
        if (LiveObjects::instance().forget(static_cast<int>(handle_), name))
            LiveObjects::close_and_remove_if_last(static_cast<int>(handle_), name);
    }
    handle_ = kNoHandle;
}

bool NamedMutex::create(const std::string& name) {
    close();
    name_ = posix_name(name);
    const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        error_ = static_cast<std::uint32_t>(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

// A file lock goes with its holder's end: it is never left abandoned.
bool NamedMutex::lock(bool* abandoned) {
    if (abandoned != nullptr) *abandoned = false;
    int result;
    do result = flock(static_cast<int>(handle_), LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = static_cast<std::uint32_t>(errno);
        return false;
    }
    return true;
}

bool NamedMutex::unlock() {
    if (flock(static_cast<int>(handle_), LOCK_UN) != 0) {
        error_ = static_cast<std::uint32_t>(errno);
        return false;
    }
    return true;
}

// The lock object is removed when nobody holds it: a process that opens the name later makes
// a new one, which at worst lets two first copies of identical bytes run side by side.
void NamedMutex::close() {
    if (handle_ != kNoHandle) {
        if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) shm_unlink(name_.c_str());
        ::close(static_cast<int>(handle_));
    }
    handle_ = kNoHandle;
}

std::string system_error_text(std::uint32_t code) {
    if (code == 0) return {};
    return std::strerror(static_cast<int>(code));
}

std::string executable_path() {
    char buffer[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace Platform::Memory
