#include "ensemble/ensemble.h"

#include "judge/bridge.h"

namespace brisel::ensemble {

Ensemble* ens_create(const machines::UnitInterface* const* units) {
    // Lives until the process ends: the machine threads use its queues.
    auto* ens = new Ensemble;
    ens_fill_machine_table(ens->machine_table, units);
    ens->judge.start = kl_demarrer;
    ens->judge.judge = kl_arbitrer;
    ens->judge.watch_stop = kl_drapeau_arret;
    ens->out = ens_stdout_sink();
    ens->journal.set_failure_report(ens_journal_failure_line, ens);
    return ens;
}

}  // namespace brisel::ensemble
