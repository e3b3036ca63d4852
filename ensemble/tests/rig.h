#pragma once
// A test ensemble on the stand-in machines: its UCI output and journal captured, its
// judge scripted, its commands given one by one as the command loop would.
#include <string>
#include <vector>

#include "ensemble/ensemble.h"
#include "ensemble/standin/standin_machines.h"

namespace brisel::ensemble::testing {

// The scripted judge: answers `move` (with depth, score and pv) when it is not empty, else
// gives nothing; notes the candidates and times it was called with.
struct JudgeScript {
    std::string move;
    int depth = 0, cp = 0, mate = 0;
    std::string pv;
};
void set_judge(const JudgeScript& script);
struct JudgeCall {
    std::string position, moves, candidates;
    int ms = 0;
};
std::vector<JudgeCall> judge_calls();

class Rig {
  public:
    // Units: a stand-in per slot, or null (not built) where present[i] is false.
    explicit Rig(const bool* present = nullptr);
    // Units given whole (null: not built); journal variables keep their table names.
    explicit Rig(const machines::UnitInterface* const* units);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Ensemble& ens() { return *ens_; }
    // One command line, as the command loop handles it. True for "quit".
    bool send(const std::string& line);
    // The UCI lines written so far, and those beginning with prefix.
    std::vector<std::string> output() const;
    std::vector<std::string> output_starting(const std::string& prefix) const;
    void clear_output();
    // The journal's lines without their time stamps.
    std::vector<std::string> journal() const;
    bool journal_has(const std::string& text) const;
    std::string last_bestmove() const;

  private:
    void set_up(const machines::UnitInterface* const* units, bool fresh_journal_vars);
    Ensemble* ens_;
    struct Capture* capture_;
};

}  // namespace brisel::ensemble::testing
