// ADC and SBC in binary and decimal mode: the interpreter, and the pointer forms that
// translated code calls.
#include <gtest/gtest.h>

#include <string>

#include "cpu65/arithmetic.h"
#include "cpu65/tests/test_machines.h"

namespace cpu65::test {
namespace {

// Checks add and subtract with carry against a table of operands, then against plain integer
// arithmetic. Each table row runs three ways: as an immediate instruction through the interpreter,
// through the pointer functions, and through the core's own operation with no instruction around
// it. All three must give the same result, N, V, Z, C and extra cycle. Two further tests sweep
// operand ranges through adc and sbc, which take and return values and so need no machine. For
// subtraction a carry_in of 1 means no borrow.
struct ArithmeticCase {
    const char* name;
    bool subtract;
    uint8_t a, m;
    int carry_in, decimal;
    uint8_t result;
    int n, v, z, c;
    int extra_cycle;
};

// The decimal rows fix which flags follow the corrected result. For 0x79 + 0x00 + 1 the result
// 0x80 sets N, but V is expected clear, as for the binary sum 0x7A. Digits above 9 are corrected
// too: 0x0F + 0x00 gives 0x15.
const ArithmeticCase kCases[] = {
    {"Adc99Plus01", false, 0x99, 0x01, 0, 1, 0x00, 0, 0, 1, 1, 1},
    {"Adc58Plus46PlusCarry", false, 0x58, 0x46, 1, 1, 0x05, 0, 1, 0, 1, 1},
    {"Adc79Plus00PlusCarry", false, 0x79, 0x00, 1, 1, 0x80, 1, 0, 0, 0, 1},
    {"Adc50Plus50", false, 0x50, 0x50, 0, 1, 0x00, 0, 1, 1, 1, 1},
    {"Adc0FPlus00InvalidDigit", false, 0x0F, 0x00, 0, 1, 0x15, 0, 0, 0, 0, 1},
    {"AdcFFPlusFFInvalidDigits", false, 0xFF, 0xFF, 0, 1, 0x54, 0, 0, 0, 1, 1},
    {"Adc7FPlus01Binary", false, 0x7F, 0x01, 0, 0, 0x80, 1, 1, 0, 0, 0},
    {"Sbc00Minus01", true, 0x00, 0x01, 1, 1, 0x99, 1, 0, 0, 0, 1},
    {"Sbc46Minus12", true, 0x46, 0x12, 1, 1, 0x34, 0, 0, 0, 1, 1},
    {"Sbc40Minus13", true, 0x40, 0x13, 1, 1, 0x27, 0, 0, 0, 1, 1},
    {"Sbc32Minus02WithBorrow", true, 0x32, 0x02, 0, 1, 0x29, 0, 0, 0, 1, 1},
    {"Sbc80Minus01", true, 0x80, 0x01, 1, 1, 0x79, 0, 1, 0, 1, 1},
    {"Sbc0AMinus00InvalidDigit", true, 0x0A, 0x00, 1, 1, 0x0A, 0, 0, 0, 1, 1},
    {"Sbc80Minus01Binary", true, 0x80, 0x01, 1, 0, 0x7F, 0, 1, 0, 1, 0},
    {"Sbc00Minus01BinaryWithBorrow", true, 0x00, 0x01, 0, 0, 0xFE, 1, 0, 0, 0, 0},
};

class ArithmeticTable : public testing::TestWithParam<ArithmeticCase> {};

// Builds P before the operation: others 0x30 with carry and decimal set gives 0x39.
uint8_t flags_in(const ArithmeticCase& c, uint8_t others) {
    return static_cast<uint8_t>(others | (c.carry_in ? kFlagC : 0) | (c.decimal ? kFlagD : 0));
}

// Each flag is reduced to a bool first, because the row holds 0 or 1 while N, for example, sits in
// bit 7 of p.
void expect_flags(const ArithmeticCase& c, uint8_t p) {
    EXPECT_EQ((p & kFlagN) != 0, c.n == 1) << "N";
    EXPECT_EQ((p & kFlagV) != 0, c.v == 1) << "V";
    EXPECT_EQ((p & kFlagZ) != 0, c.z == 1) << "Z";
    EXPECT_EQ((p & kFlagC) != 0, c.c == 1) << "C";
}

TEST_P(ArithmeticTable, InterpreterImmediateForm) {
    const ArithmeticCase& c = GetParam();
    RecordingMachine m;
    m.load(0x0400, {static_cast<uint8_t>(c.subtract ? 0xE9 : 0x69), c.m});
    m.core.cpu.PC = 0x0400;
    m.core.cpu.A = c.a;
    m.core.cpu.P = flags_in(c, 0x30);
    const int spent = m.core.cpu65_interpret();
    EXPECT_EQ(m.core.cpu.A, c.result);
    expect_flags(c, m.core.cpu.P);
    // The immediate form costs 2 cycles in binary mode and 3 in decimal mode.
    EXPECT_EQ(spent, 2 + c.extra_cycle);
    EXPECT_EQ(m.core.cpu.extra_cycles, c.extra_cycle);
    EXPECT_EQ(m.core.cpu.P & kFlagD, c.decimal ? kFlagD : 0);
}

TEST_P(ArithmeticTable, PointerFormReportsDecimalModeAndKeepsBits2To5) {
    const ArithmeticCase& c = GetParam();
    for (uint8_t others : {0x00, 0x04, 0x30, 0x34}) {
        uint8_t a = c.a;
        uint8_t p = flags_in(c, others);
        // Taken before the call, because the operation overwrites p in place.
        const uint8_t bits_2_to_5 = p & 0x3C;
        const int decimal = c.subtract ? cpu65_sbc_ptr(&a, &p, c.m) : cpu65_adc_ptr(&a, &p, c.m);
        // The return value tells decimal mode as 0 or 1, which equals extra_cycle in every row of
        // the table.
        EXPECT_EQ(decimal, c.extra_cycle);
        EXPECT_EQ(a, c.result);
        expect_flags(c, p);
        EXPECT_EQ(p & 0x3C, bits_2_to_5);
    }
}

TEST_P(ArithmeticTable, CoreOperationRaisesExtraCycles) {
    const ArithmeticCase& c = GetParam();
    RecordingMachine m;
    m.core.cpu.A = c.a;
    m.core.cpu.P = flags_in(c, 0x30);
    // No interpreter step surrounds the operation here, so the test sets the starting count
    // itself.
    m.core.cpu.extra_cycles = 0;
    if (c.subtract)
        m.core.cpu65_sbc(c.m);
    else
        m.core.cpu65_adc(c.m);
    EXPECT_EQ(m.core.cpu.A, c.result);
    expect_flags(c, m.core.cpu.P);
    EXPECT_EQ(m.core.cpu.extra_cycles, c.extra_cycle);
    // The operand is passed by value, so the operation must not touch the bus.
    EXPECT_TRUE(m.trace.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ArithmeticTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ArithmeticCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores.
                             return std::string(info.param.name);
                         });

// Binary SBC is ADC of the complement, V and C included, for every operand pair.
TEST(Arithmetic, BinarySbcIsAdcOfTheComplementForAllOperands) {
    for (int a = 0; a < 256; ++a) {
        for (int m = 0; m < 256; ++m) {
            // D is clear in both values; they differ in the carry.
            for (uint8_t p : {0x30, 0x31}) {
                const ArithmeticResult s = sbc(static_cast<uint8_t>(a), p, static_cast<uint8_t>(m));
                // The cast cuts the negative int ~m back to a byte, 255 - m.
                const ArithmeticResult d = adc(static_cast<uint8_t>(a), p, static_cast<uint8_t>(~m));
                ASSERT_EQ(s.a, d.a);
                ASSERT_EQ(s.p, d.p);
                // An independent check, so that adc and sbc cannot agree on a wrong value: 0x00 -
                // 0x01 with carry clear is -2, which is 0xFE.
                ASSERT_EQ(s.a, static_cast<uint8_t>(a - m - (p & 1 ? 0 : 1)));
            }
        }
    }
}

// On valid BCD operands decimal ADC and SBC give the decimal sum and difference.
TEST(Arithmetic, DecimalModeOnValidBcdIsDecimalArithmetic) {
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            for (int carry = 0; carry < 2; ++carry) {
                const auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); };
                // Sets D along with bits 4 and 5, and puts the carry in bit 0.
                const uint8_t p = static_cast<uint8_t>(0x38 | carry);
                const ArithmeticResult s = adc(bcd(x), p, bcd(y));
                const int sum = x + y + carry;
                ASSERT_EQ(s.a, bcd(sum % 100)) << x << "+" << y << "+" << carry;
                ASSERT_EQ((s.p & kFlagC) != 0, sum > 99);
                const ArithmeticResult d = sbc(bcd(x), p, bcd(y));
                // Ranges from -100 to 99. Adding 100 before the remainder keeps it from being
                // negative: 0 - 99 - 1 gives 0 with C clear, meaning a borrow.
                const int dif = x - y - (1 - carry);
                ASSERT_EQ(d.a, bcd((dif + 100) % 100)) << x << "-" << y << "-" << (1 - carry);
                ASSERT_EQ((d.p & kFlagC) != 0, dif >= 0);
            }
        }
    }
}

}  // namespace
}  // namespace cpu65::test
