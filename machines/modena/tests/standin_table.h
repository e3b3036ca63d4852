// The stand-in firmware's translation (made with the Modena's description) as the unit's
// static table, for the tests and the bench.
#pragma once

namespace brisel::modena::test {

// Puts the translated stand-in's table in place (true) or the unit's own choice back.
void use_translated_standin(bool on);

}  // namespace brisel::modena::test
