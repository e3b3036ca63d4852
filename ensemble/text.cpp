/*
 * Trims, copies, splits and converts C strings in buffers the caller owns, keeping no state
 * between calls. The decimal readers form a chain: the prefix reader checks the syntax and
 * converts, and the whole-text reader accepts its result only when nothing but white space
 * follows. The integer reader stands apart and reports no failure.
 */
#include "ensemble/text.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/tokens.h"

namespace brisel::ensemble {

namespace {

// isspace is defined only for unsigned char values and EOF, so a negative char must be cast first.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ens_trim_line(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && is_space(text[n - 1])) text[--n] = '\0';
    std::size_t start = 0;
    while (start < n && is_space(text[start])) ++start;
    // The ranges overlap, hence memmove, and the extra 1 carries the terminator along.
    if (start > 0) std::memmove(text, text + start, n - start + 1);
}

bool copy_whole(char* out, std::size_t room, const char* text) {
    if (room == 0) return false;
    std::size_t n = std::strlen(text);
    if (n >= room) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, n + 1);
    return true;
}

std::size_t copy_cut(char* out, std::size_t room, const char* text) {
    if (room == 0) return 0;
    std::size_t n = std::strlen(text);
    // Room 0 has already returned, so room - 1 cannot wrap round.
    if (n > room - 1) n = room - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

int split_words(char* text, const char* separators, char** words, int max_words) {
    return toolkit::split_tokens(text, words, max_words, nullptr, separators);
}

bool read_decimal_prefix(const char* text, double* value, const char** end) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (is_digit(*p)) ++p;
    std::size_t int_digits = static_cast<std::size_t>(p - digits);
    std::size_t frac_digits = 0;
    if (*p == '.') {
        const char* f = p + 1;
        while (is_digit(*f)) ++f;
        frac_digits = static_cast<std::size_t>(f - (p + 1));
        // "5." and ".5" are numbers, while a lone "." has no digit on either side and is refused
        // below.
        if (int_digits + frac_digits > 0) p = f;
    }
    if (int_digits + frac_digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // An exponent without digits stays outside the number: "3e" gives 3 with end at the "e".
        if (is_digit(*e)) {
            while (is_digit(*e)) ++e;
            p = e;
        }
    }
    // The syntax is checked; strtod converts exactly that span from a bounded copy.
    char number[64];
    std::size_t length = static_cast<std::size_t>(p - text);
    // A longer span is refused whole, since a cut one would convert to another number.
    if (length >= sizeof number) return false;
    std::memcpy(number, text, length);
    number[length] = '\0';
    double v = std::strtod(number, nullptr);
    // "1e999" passes the syntax check but overflows to infinity; value and end are then left
    // untouched.
    if (!std::isfinite(v)) return false;
    *value = v;
    if (end != nullptr) *end = p;
    return true;
}

bool read_decimal_whole(const char* text, double* value) {
    while (is_space(*text)) ++text;
    const char* end = nullptr;
    double v = 0.0;
    if (!read_decimal_prefix(text, &v, &end)) return false;
    while (is_space(*end)) ++end;
    if (*end != '\0') return false;
    *value = v;
    return true;
}

int read_int32(const char* text) {
    const char* p = text;
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    while (is_digit(*p)) {
        // Growth stops once v reaches ten digits and more, far beyond int yet far below overflow,
        // so the clamps below still see the right side.
        if (v < 10'000'000'000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace brisel::ensemble
