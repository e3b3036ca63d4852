#pragma once
// Small text services of the ensemble: trimming, bounded copies, splitting into words and
// reading numbers. Every copy here is bounded by the room of its destination.
#include <cstddef>

namespace brisel::ensemble {

// Removes white space at the end of text, then at its start, in place (bytes classified
// as unsigned values: blank, tab, newline, vertical tab, form feed, carriage return).
void ens_trim_line(char* text);

// Copies text into out when it fits whole (its length below room) and returns true;
// otherwise leaves out empty and returns false. Used where a cut would change meaning.
bool copy_whole(char* out, std::size_t room, const char* text);

// Copies at most room - 1 characters of text into out and terminates it. Returns the
// number of characters copied.
std::size_t copy_cut(char* out, std::size_t room, const char* text);

// Cuts text in place into words at any of the separator characters; runs of separators
// count as one and separators at the ends give no empty word. At most max_words words are
// kept (the rest of the line is left unsplit and ignored). Returns the number of words.
int split_words(char* text, const char* separators, char** words, int max_words);

// Reads a decimal number at the start of text: optional sign, digits with an optional
// fraction, optional exponent. "inf", "nan" and hexadecimal forms are no numbers. On
// success stores the value and the end of the number and returns true.
bool read_decimal_prefix(const char* text, double* value, const char** end);

// True when the whole of text (blanks around it allowed) is one finite decimal number.
bool read_decimal_whole(const char* text, double* value);

// Reads a decimal integer in the manner of atol, clamped to the 32-bit range: optional
// blanks, sign and digits; no digits gives 0.
int read_int32(const char* text);

}  // namespace brisel::ensemble
