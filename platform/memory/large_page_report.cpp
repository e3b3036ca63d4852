/*
 * Ends the process through std::exit after the message, so atexit handlers and static destructors
 * still run.
 */
#include <cstdlib>
#include <iostream>

#include "platform/memory/large_pages.h"

namespace Platform::Memory {

void report_large_page_free_failure(unsigned long error_code) {
    std::cerr << "Failed to free large page memory. Error code: 0x" << std::hex << error_code << std::dec
              << std::endl;
    std::exit(1);
}

}  // namespace Platform::Memory
