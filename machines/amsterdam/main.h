// The Amsterdam machine engine's main: its unit description for the shared UCI main, with
// its own speed dialect, three attempts per "go" and the one-ply safety move.
#pragma once

#include "machines/common/received_position.h"
#include "machines/common/speed.h"

namespace brisel::amsterdam {

int ams_main(int argc, char** argv);

// The request of the last "position" command.
machines::ReceivedPosition& ams_received();

// A "Vitesse" value: "max" or "maximum" give 0; otherwise one leading "x" or "X" is skipped
// and the rest read as a decimal number, kept as read (0 or less: as fast as possible).
machines::SpeedSetting ams_speed_from_option(const char* value);

// AMS_COUV: the coverage map, written at exit to "<value>.<process id>". A value too long
// for the file name is refused with a journal line. Called once, before the first power-on.
void ams_coverage_setup();

}  // namespace brisel::amsterdam
