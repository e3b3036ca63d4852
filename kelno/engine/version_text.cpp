/*
 * Builds the fixed texts that name the engine and tell how it was built. The preprocessor picks
 * the parts of the build text from compiler and platform macros, so it reports how this file was
 * compiled and not the machine the program runs on. Each call assembles its string anew, and no
 * state is kept.
 */
#include "kelno/engine/version_text.h"

namespace kelno {

namespace {

constexpr const char* credit_line = "the Kelno developers (see AUTHORS file)";

std::string compiler_text() {
    std::string text;
#if defined(__clang__)
    // Clang usually defines __GNUC__ as well, so its own macro is tested first; in the other order
    // such a build would report itself as g++.
    text = "clang++ ";
    text += std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
            std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    text = "g++ (GNUC) ";
    text += std::to_string(__GNUC__);
    text += '.';
    text += std::to_string(__GNUC_MINOR__);
    text += '.';
    text += std::to_string(__GNUC_PATCHLEVEL__);
#else
    text = "Unknown compiler ";
    text += "(unknown version)";
#endif
#if defined(__MINGW64__)
    // MinGW also defines _WIN32, so this test has to precede the general Windows one.
    text += " on MinGW64";
#elif defined(_WIN32)
    text += " on Microsoft Windows 32-bit";
#elif defined(__linux__)
    text += " on Linux";
#elif defined(__APPLE__)
    text += " on Apple";
#else
    text += " on unknown system";
#endif
    return text;
}

// A line feed, the label blank-filled to 27 characters, and ": ".
void append_label(std::string& text, const char* label) {
    std::string padded = label;
    // The resize also cuts: a label above 27 characters would lose its end. The longest one used
    // here, "Compiler __VERSION__ macro", has 26 and gets one blank.
    padded.resize(27, ' ');
    text += '\n';
    text += padded;
    text += ": ";
}

}  // namespace

std::string engine_version_text() { return "Kelno 18"; }

std::string engine_info_text(bool for_uci) {
    return engine_version_text() + (for_uci ? "\nid author " : " by ") + credit_line;
}

std::string compiler_info_text() {
    std::string text;
    append_label(text, "Compiled by");
    text += compiler_text();
    append_label(text, "Compilation architecture");
#if defined(KELNO_ARCHITECTURE_NAME)
    text += KELNO_ARCHITECTURE_NAME;
#else
    text += "(undefined architecture)";
#endif
    append_label(text, "Compilation settings");
    text += "64bit";
#if defined(__SSE4_1__)
    text += " SSE41";
#endif
#if defined(__SSSE3__)
    text += " SSSE3";
#endif
#if defined(__SSE2__)
    text += " SSE2";
#endif
#if defined(__POPCNT__)
    text += " POPCNT";
#endif
    append_label(text, "Compiler __VERSION__ macro");
#if defined(__VERSION__)
    text += __VERSION__;
#else
    text += "(undefined macro)";
#endif
    text += "\n";
    return text;
}

}  // namespace kelno
