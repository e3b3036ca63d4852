// Writes the C++ of one bank's handlers: a fused handler per block head, a cold twin per
// translated instruction (an always-interpreted entry where the instruction is never
// performed), and the bank's static HandlerTable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/translate65/block.h"
#include "tools/translate65/coverage.h"
#include "tools/translate65/description.h"

namespace translate65 {

struct Handler {
    uint16_t pc = 0;
    std::string name;
    std::string code;  // the whole function definition
};

struct BankCode {
    std::vector<Handler> fused;  // block heads
    std::vector<Handler> cold;   // cold twins and always-interpreted entries
    std::string table_name;
    std::string table_code;  // the table's definition
    std::vector<std::string> declarations;
    // Figures for the report.
    int heads = 0, cold_twins = 0, interpret_entries = 0, dispatch_sites = 0, predicted_returns = 0;
    int loops = 0, bus_reads = 0, bus_writes = 0, pointer_tests = 0, max_threshold = 0;
    int step_entries = 0;      // table entries of translated PCs that head no block
    int hand_back_points = 0;  // translated instructions whose pointer access may go back to the interpreter
};

class CodeWriter {
  public:
    CodeWriter(const Description& d, const BankDescription& bank, const Coverage& c, int bank_index);
    BankCode write();

    std::string table_entry(uint16_t pc) const;  // name of the table entry of pc
    std::string cold_name(uint16_t pc) const;    // the cold twin (or interpreted entry) of pc

  private:
    std::string pc_name(uint16_t pc) const;
    std::string fused_handler(const Block& blk);
    std::string cold_twin(uint16_t pc);
    std::string interpret_entry(uint16_t pc) const;

    // Pieces of handler code.
    std::string leave_direct(uint16_t target) const;
    std::string leave_dispatch(const std::string& pc_expr);
    std::string leave_exit(const std::string& pc_expr) const;
    std::string leave_cold(uint16_t pc) const;
    std::string leave_loop(const Block& blk) const;
    // The instruction's effect for every instruction that is not a transfer of control.
    // handover: the code that runs when a pointer access lands on the bus side.
    std::string body(const Instruction& in, const std::string& handover);
    std::string hook(const Instruction& in) const;
    std::string branch_condition(const Instruction& in) const;
    std::string push_return(const Instruction& in) const;
    static std::string pull_return();
    // The whole of an RTI, and of a JMP (abs) or JMP (abs,X): they leave the handler.
    std::string return_from_interrupt(const Instruction& in);
    std::string jump_indirect(const Instruction& in);
    std::string condition_for(bool (*member)(const Description&, uint32_t), const std::string& var) const;

    const Description& d_;
    const BankDescription& bank_;
    const Coverage& c_;
    int bank_index_;
    std::string state_type_;
    std::string transfer_type_;
    BankCode out_;
};

}  // namespace translate65
