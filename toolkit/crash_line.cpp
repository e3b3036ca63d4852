// Async-signal-safe forming of the crash line.
#include "toolkit/crash_line.h"

#include <cstdint>

namespace toolkit {

namespace {

// The crash text grows in the caller's buffer one character at a time. Text, numbers and pointers
// all end in put, which restores the terminator after each store, so the buffer holds a valid
// string at every step. format_crash_line makes the calls in output order, without allocation or
// library formatting.
class LineBuilder {
  public:
    LineBuilder(char* out, std::size_t room) : out_(out), room_(room) {
        if (room_ > 0) out_[0] = '\0';
    }
    void text(const char* s) {
        while (*s != '\0') put(*s++);
    }
    void hex(std::uint64_t value, int digits) {
        // Digits come out highest first: with 8 digits the first shift is 28, so 0xC0000005 starts
        // with C.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            put("0123456789ABCDEF"[(value >> shift) & 15]);
    }
    void two_digits(int value) {
        put(static_cast<char>('0' + value / 10 % 10));
        put(static_cast<char>('0' + value % 10));
    }
    void pointer(std::uintptr_t value) { hex(value, static_cast<int>(sizeof(void*) * 2)); }
    std::size_t length() const { return length_; }

  private:
    void put(char c) {
        // One byte stays reserved for the terminator, so room 10 keeps 9 characters. Adding to
        // length_ avoids the wrap that room_ - 1 would give for room 0.
        if (length_ + 1 >= room_) return;
        out_[length_++] = c;
        out_[length_] = '\0';
    }
    char* out_;
    std::size_t room_;
    std::size_t length_ = 0;
};

}  // namespace

std::size_t format_crash_line(char* out, std::size_t room, const platform::CrashInfo& crash,
                              const void* load_address, const int* time_of_day) {
    LineBuilder line(out, room);
    if (time_of_day != nullptr) {
        line.two_digits(time_of_day[0]);
        line.text(":");
        line.two_digits(time_of_day[1]);
        line.text(":");
        line.two_digits(time_of_day[2]);
        line.text(" ");
    }
    bool has_access = crash.number_parameters >= 2;
    // The first parameter is the access kind, 0 for a read; the second is the data address.
    const char* kind = !has_access ? "?" : crash.information[0] == 0 ? "lecture" : "ecriture";
    std::uintptr_t data = has_access ? crash.information[1] : 0;
    line.text("PLANTAGE Windows : code ");
    line.hex(crash.code, 8);
    line.text(" a ");
    line.pointer(reinterpret_cast<std::uintptr_t>(crash.address));
    line.text(" (exe charge en ");
    line.pointer(reinterpret_cast<std::uintptr_t>(load_address));
    line.text(") ; acces ");
    line.text(kind);
    line.text(" ");
    line.pointer(data);
    line.text(" | -");
    return line.length();
}

}  // namespace toolkit
