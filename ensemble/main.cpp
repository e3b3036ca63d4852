// Entry point of the ensemble engine "Quorvelle Brisel RT QZ UCI".
#include "ensemble/command_loop.h"
#include "ensemble/ensemble.h"

int main() {
    using namespace brisel::ensemble;
    const brisel::machines::UnitInterface* units[kMachineCount];
    ens_registry_units(units);
    ens_main(*ens_create(units));
}
