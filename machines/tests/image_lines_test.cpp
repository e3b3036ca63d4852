// What the units say of their image: a machine whose image is absent says so and answers
// its fallback without the line that the machine did not answer; a machine whose image was
// accepted but never powers on says once, on its first "go", that the image may not be its
// firmware, and still marks its fallback as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/amsterdam/tests/session.h"
#include "machines/common/fallback.h"
#include "machines/common/firmware_slot.h"
#include "machines/common/testing/uci_session.h"
#include "machines/corona/firmware.h"
#include "machines/corona/tests/cor_session.h"
#include "machines/fortea/firmware.h"
#include "machines/fortea/tests/fa_session.h"
#include "machines/mm4/tests/mm4_session.h"
#include "machines/modena/firmware.h"
#include "machines/modena/tests/mod_session.h"
#include "machines/parex/tests/pa_session.h"
#include "machines/varlo65/firmware.h"
#include "machines/varlo65/tests/varlo_session.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/tests/vic_session.h"
#include "machines/amsterdam/firmware.h"

namespace brisel::machines::testing {
namespace {

int lines_beginning(const std::vector<std::string>& lines, const std::string& begin) {
    int n = 0;
    for (const std::string& line : lines)
        if (line.rfind(begin, 0) == 0) ++n;
    return n;
}

SessionUnit amsterdam() { return amsterdam::test::amsterdam_session_unit(); }

struct AbsentUnit {
    const char* name;
    SessionUnit (*unit)();
    const FirmwareSlot& (*slot)();
};

const AbsentUnit kUnits[] = {
    {"victoria", victoria::test::victoria_session_unit, victoria::vic_firmware_slot},
    {"mm4", mm4::test::mm4_session_unit, mm4::mm4_firmware_slot},
    {"modena", modena::test::mod_session_unit, modena::mod_firmware_slot},
    {"corona", corona::test::corona_session_unit, corona::cor_firmware_slot},
    {"fortea", fortea::test::fortea_session_unit, fortea::fa_firmware_slot},
    {"parex", parex::test::parex_session_unit, parex::parex_firmware_slot},
    {"amsterdam", amsterdam, amsterdam::ams_firmware_slot},
    {"varlo65", varlo65::test::varlo_session_unit, varlo65::varlo_firmware_slot},
};

TEST(UnitImage, AnAbsentImageIsSaidWithoutTheFallbacksLine) {
    int run = 0;
    for (const AbsentUnit& u : kUnits) {
        if (u.slot().built_in().present()) continue;  // this build has the image
        SCOPED_TRACE(u.name);
        ++run;
        UciSession s(u.unit(), nullptr);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.send("position startpos");
        s.send("go movetime 200");
        EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove ", 0), 0u);
        s.finish();
        const std::vector<std::string> lines = s.received();
        EXPECT_GE(lines_beginning(lines, "info string image du micrologiciel absente"), 1);
        EXPECT_EQ(lines_beginning(lines, "info string coup de secours"), 0)
            << "the absent image's line says it already";
        EXPECT_TRUE(contains(s.journal(), "COUP DE SECOURS")) << s.journal();
    }
    if (run == 0) GTEST_SKIP() << "every image is built in";
}

// The Par Excellence's build knows its image only by the range of its interrupt vector:
// another machine's image, or one that never shows the level, passes and never powers on.
TEST(UnitImage, AnImageThatNeverPowersOnIsDoubtedOnce) {
    struct Case {
        const char* what;
        const uint8_t* image;
    };
    const Case cases[] = {
        {"the stand-in that never shows level 12", parex::test::kStandIn3},
        {"the MM IV's stand-in", mm4::test::kStandIn0},
        {"the Victoria's stand-in", victoria::test::kStandIn0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UciSession s(parex::test::parex_session_unit(), c.image);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        EXPECT_EQ(lines_beginning(s.received(), kImageDoubtStart), 0) << "said on a go, not before";
        for (int i = 0; i < 2; ++i) {
            s.send("position startpos");
            s.send("go movetime 200");
            EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove ", 0), 0u);
        }
        s.finish();
        const std::vector<std::string> lines = s.received();
        EXPECT_EQ(lines_beginning(lines, kImageDoubtStart), 1);
        EXPECT_EQ(lines_beginning(lines, "info string coup de secours"), 2)
            << "the ensemble keeps such answers out of its vote";
        // Said before the first answer.
        for (const std::string& line : lines) {
            if (line.rfind("bestmove", 0) == 0) {
                ADD_FAILURE() << "no doubt before the first bestmove";
                break;
            }
            if (line.rfind(kImageDoubtStart, 0) == 0) {
                EXPECT_TRUE(contains(line, "par_ex.bin")) << line;
                break;
            }
        }
        EXPECT_EQ(count_of(s.journal(), kImageDoubtStart), 2) << "journalled once, and sent once\n" << s.journal();
        EXPECT_TRUE(contains(s.journal(), "INTROUVABLE")) << s.journal();
    }
}

}  // namespace
}  // namespace brisel::machines::testing
