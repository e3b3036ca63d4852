// The stand-in firmware's translation (see standin_translation.cmake), put into the Corona
// unit's table copies in place of the ones its first run until would make.
#pragma once

#include <cstddef>

namespace brisel::corona::test {

// Fills both table copies from the translation's two tables (translated false: every entry
// the unit's untranslated-PC stub), with the translation's untranslated entries mapped to
// the unit's own stub, the one its run loop compares with, and marks the copies made.
void use_standin_tables(bool translated);

// Table copy entries that are not the untranslated-PC stub, both banks.
size_t translated_entries();

}  // namespace brisel::corona::test
