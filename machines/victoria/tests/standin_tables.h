// The stand-in firmware's two translations (see standin_translation.cmake), put into the
// Victoria unit's table copy in place of the one its first run until would make.
#pragma once

#include <cstddef>

namespace brisel::victoria::test {

enum class StandInTable { Interpreted, Nmos, Cmos };

// Fills the unit's table copy from the table (Interpreted: every entry the unit's
// untranslated-PC stub), with the translation's untranslated entries mapped to the unit's
// own stub, the one its run loop compares with, and marks the copy made.
void use_standin_table(StandInTable which);

// Table copy entries that are not the untranslated-PC stub.
size_t translated_entries();

}  // namespace brisel::victoria::test
