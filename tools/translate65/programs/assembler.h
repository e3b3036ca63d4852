// A small 65C02 assembler for generated test programs: bytes at a location counter,
// labels, and fix-ups for branches and absolute addresses resolved at the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace translate65::programs {

class Assembler {
  public:
    explicit Assembler(std::vector<uint8_t>& memory) : mem_(memory) {}

    void org(uint16_t address) { pc_ = address; }
    uint16_t pc() const { return pc_; }
    void label(const std::string& name) { labels_[name] = pc_; }
    std::string fresh(const char* stem) { return std::string(stem) + "_" + std::to_string(next_label_++); }

    void byte(uint8_t b) { mem_[pc_++] = b; }
    void op(uint8_t opcode) { byte(opcode); }
    void op(uint8_t opcode, uint8_t operand) {
        byte(opcode);
        byte(operand);
    }
    void op16(uint8_t opcode, uint16_t operand) {
        byte(opcode);
        byte(static_cast<uint8_t>(operand));
        byte(static_cast<uint8_t>(operand >> 8));
    }
    // Opcode with an absolute operand that is a label (JMP, JSR, JMP (ind) with a label).
    void op_label(uint8_t opcode, const std::string& name) {
        byte(opcode);
        fixes_.push_back({pc_, name, Fix::Absolute, 0});
        pc_ += 2;
    }
    // Immediate low or high byte of a label's address (LDA #<label, LDA #>label), plus add.
    void imm_lo(uint8_t opcode, const std::string& name, int add = 0) {
        byte(opcode);
        fixes_.push_back({pc_, name, Fix::Low, add});
        ++pc_;
    }
    void imm_hi(uint8_t opcode, const std::string& name, int add = 0) {
        byte(opcode);
        fixes_.push_back({pc_, name, Fix::High, add});
        ++pc_;
    }
    void branch(uint8_t opcode, const std::string& name) {
        byte(opcode);
        fixes_.push_back({pc_, name, Fix::Relative, 0});
        ++pc_;
    }
    // BBR/BBS: opcode, zero-page byte, relative target.
    void bit_branch(uint8_t opcode, uint8_t zp, const std::string& name) {
        byte(opcode);
        byte(zp);
        fixes_.push_back({pc_, name, Fix::Relative, 0});
        ++pc_;
    }
    uint16_t address_of(const std::string& name) const { return labels_.at(name); }

    // Resolves the fix-ups; false with a message on an unknown label or a branch out of range.
    bool resolve(std::string& error);

  private:
    struct Fix {
        uint16_t at;
        std::string label;
        enum Kind { Absolute, Relative, Low, High } kind;
        int add;
    };
    std::vector<uint8_t>& mem_;
    uint16_t pc_ = 0;
    int next_label_ = 0;
    std::map<std::string, uint16_t> labels_;
    std::vector<Fix> fixes_;
};

}  // namespace translate65::programs
