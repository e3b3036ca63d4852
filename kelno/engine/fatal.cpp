/*
 * Ends the process with status 1, after flushing a message to the error stream if given.
 */
#include "kelno/engine/fatal.h"

#include <iostream>

#include "platform/process.h"

namespace kelno {

void fatal_exit(std::string_view message) {
    std::cerr << message << std::endl;
    platform::quit_process(1);
}

void silent_fatal_exit() { platform::quit_process(1); }

}  // namespace kelno
