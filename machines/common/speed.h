// The "Vitesse" speed factor of a machine unit: 0 means as fast as possible; above 0,
// machine seconds divided by the factor are paced against real seconds.
//
// Factors outside [kMinSpeed, kMaxSpeed] are brought back into it: below the range a
// machine second would take minutes of real time; the top is the highest value the spin
// option offers (kSpinSpeedOption), since the fastest emulations (the Forte A's chunks, some
// 1,700 machine seconds per second) are paced by factors well above 1000.
#pragma once

namespace brisel::machines {

inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 100000.0;

struct SpeedSetting {
    double factor;  // 0 = maximum
    bool clamped;   // the value asked for was outside the range
    double asked;   // the value read, before clamping
};

// A "setoption ... Vitesse value" value: "max" or "maximum" give 0; otherwise one leading
// "x" or "X" is skipped and the rest read as a decimal number; a number not above 0 (or
// none) gives 0.
SpeedSetting speed_from_option(const char* value);

// An environment value (VIC_VITESSE and the like): a plain decimal number.
SpeedSetting speed_from_number_text(const char* text);

// The two ways the units offer the speed in their "uci" answer, each with its journal
// lines (a value; the word for 0; a value brought back into range): a combo of factors,
// read with speed_from_option, and a spin of numbers.
inline constexpr const char* kComboSpeedOption =
    "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 var x5 var x10 var x20 "
    "var x50";
inline constexpr const char* kComboSpeedJournal = "Vitesse : %s";
inline constexpr const char* kComboSpeedMaxWord = "max";
inline constexpr const char* kComboSpeedClampJournal = "Vitesse %s hors bornes : ramenee a %.4f";
// Its "max" is kMaxSpeed.
inline constexpr const char* kSpinSpeedOption = "option name Vitesse type spin default 0 min 0 max 100000";
inline constexpr const char* kSpinSpeedJournal = "vitesse : %s";
inline constexpr const char* kSpinSpeedMaxWord = "maximum";
inline constexpr const char* kSpinSpeedClampJournal = "vitesse %s hors bornes : ramenee a %.4f";

}  // namespace brisel::machines
