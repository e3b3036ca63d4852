// The Modena unit's journal and UCI output sent to files of the test, and the front end
// started afresh, for the tests that drive the front end directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machines/modena/firmware.h"
#include "machines/modena/game.h"
#include "machines/modena/unit_io.h"
#include "platform/process.h"

namespace brisel::modena::test {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ModFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs of other build folders apart in the shared folder.
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(platform::process_id());
        journal_ = ::testing::TempDir() + "modena_" + name + ".txt";
        output_ = ::testing::TempDir() + "modena_" + name + "_out.txt";
        std::remove(journal_.c_str());
        std::snprintf(mod_io().journal.journal_path, sizeof mod_io().journal.journal_path, "%s",
                      journal_.c_str());
        out_ = std::fopen(output_.c_str(), "wb");
        mod_io().streams.machine_out = out_;
        mod_front_reset();
    }
    void TearDown() override {
        mod_io().streams.machine_out = nullptr;
        if (out_ != nullptr) std::fclose(out_);
        out_ = nullptr;
        mod_io().journal.journal_path[0] = '\0';
        mod_install_stand_in_firmware(nullptr);
        std::remove(journal_.c_str());
        std::remove(output_.c_str());
    }
    std::string journal() const { return slurp(journal_); }
    std::string output() {
        std::fflush(out_);
        return slurp(output_);
    }

    std::string journal_, output_;
    std::FILE* out_ = nullptr;
};

}  // namespace brisel::modena::test
