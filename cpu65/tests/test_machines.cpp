/*
 * Turns a bus trace into text, with one group such as "R0010:40 " per access, for comparing and
 * printing.
 */
#include "cpu65/tests/test_machines.h"

#include <cstdio>

namespace cpu65::test {

std::string describe(const std::vector<BusAccess>& trace) {
    std::string out;
    char buf[32];
    for (const BusAccess& a : trace) {
        std::snprintf(buf, sizeof buf, "%c%04X:%02X ", a.kind, a.address, a.value);
        out += buf;
    }
    return out;
}

}  // namespace cpu65::test
