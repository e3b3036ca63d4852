// POSIX back end of the process and console services.
#include "platform/process.h"

#include "platform/backend_common.h"
#include "platform/posix/local_offset.h"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {
// getenv and setenv are not safe against each other on different threads; the ensemble
// sets machines' variables while started machines read theirs, so both go through here.
pthread_mutex_t environment_lock = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

std::size_t executable_path(char* out, std::size_t cap) {
    if (cap == 0) return 0;
    out[0] = '\0';
    ssize_t n = readlink("/proc/self/exe", out, cap);
    if (n <= 0 || static_cast<std::size_t>(n) >= cap) {
        out[0] = '\0';
        return 0;
    }
    out[n] = '\0';
    return static_cast<std::size_t>(n);
}

int process_id() { return static_cast<int>(getpid()); }

long env_get(const char* name, char* out, std::size_t cap) {
    if (cap > 0) out[0] = '\0';
    pthread_mutex_lock(&environment_lock);
    const char* value = std::getenv(name);
    long length = -1;
    if (value != nullptr) {
        const std::size_t full = std::strlen(value);
        backend::copy_cut(out, cap, value, full);
        length = static_cast<long>(full);
    }
    pthread_mutex_unlock(&environment_lock);
    return length;
}

int env_set(const char* name, const char* value) {
    pthread_mutex_lock(&environment_lock);
    int ok = setenv(name, value, 1) == 0;
    pthread_mutex_unlock(&environment_lock);
    return ok;
}

int make_folder(const char* path) { return mkdir(path, 0777) == 0; }

void local_time(int* hour, int* minute, int* second) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    posix::remember_local_offset(parts.tm_gmtoff);
    *hour = parts.tm_hour;
    *minute = parts.tm_min;
    *second = parts.tm_sec;
}

void quit_process(int status, std::FILE* extra_stream) {
    backend::before_quit(extra_stream);
    _exit(status);
}

}  // namespace platform
