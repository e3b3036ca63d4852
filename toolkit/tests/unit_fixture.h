// A FrontEndUnit wired to two pipes, with its journal in a scratch file: the test plays
// the ensemble, writing the unit's input and reading its output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/pipes.h"
#include "platform/tests/scratch_file.h"
#include "toolkit/front_end_unit.h"
#include "toolkit/tests/text_shape.h"

class UnitFixture : public ::testing::Test {
  protected:
    // journal_name is the scratch file's name; it must not depend on the process id, so
    // that a death test's child and its parent agree on it.
    void start(const std::string& journal_name, bool start_reader = true) {
        unit = std::make_unique<toolkit::FrontEndUnit>();
        journal_file = scratch::path(journal_name);
        scratch::remove(journal_file);
        unit->journal.set_path(journal_file.c_str());
        ASSERT_EQ(platform::open_pipe(&unit->streams.machine_in, &input_writer), 1);
        ASSERT_EQ(platform::open_pipe(&output_reader, &unit->streams.machine_out), 1);
        if (start_reader) {
            ASSERT_EQ(unit->input_queue_init(), 1);
        }
        reader_started = start_reader;
    }

    void TearDown() override {
        if (!unit) return;
        close_input();
        if (reader_started) {
            // The reader ends after its final "quit", which waits for room in the queue.
            char line[toolkit::input_line_room];
            for (int i = 0; i < 1000 && !saw_final_quit; ++i)
                if (unit->queue.take_within(line, 10) && std::string(line) == "quit") saw_final_quit = true;
            unit->input_reader_join();
        }
        if (unit->streams.machine_in) std::fclose(unit->streams.machine_in);
        if (unit->streams.machine_out) std::fclose(unit->streams.machine_out);
        if (output_reader) std::fclose(output_reader);
        scratch::remove(journal_file);
    }

    void send(const std::string& raw) {
        std::fwrite(raw.data(), 1, raw.size(), input_writer);
        std::fflush(input_writer);
    }

    void close_input() {
        if (input_writer) std::fclose(input_writer);
        input_writer = nullptr;
    }

    // The next queued line, waiting at most 10 s (a missing line fails, never hangs).
    std::string next_line() {
        char line[toolkit::input_line_room];
        if (!unit->queue.take_within(line, 10000)) {
            ADD_FAILURE() << "no line queued";
            return "<none>";
        }
        if (std::string(line) == "quit") saw_final_quit = true;
        return line;
    }

    bool queue_is_empty_for(int milliseconds) {
        char line[toolkit::input_line_room];
        if (unit->queue.take_within(line, milliseconds)) {
            ADD_FAILURE() << "unexpected line queued: " << line;
            return false;
        }
        return true;
    }

    std::string output_line() {
        char line[toolkit::uci_line_room + 8];
        if (std::fgets(line, sizeof line, output_reader) == nullptr) return "<end>";
        return line;
    }

    // The journal's lines without their time stamps, after checking that each has one.
    std::vector<std::string> journal_texts() {
        std::vector<std::string> texts;
        for (const std::string& line : scratch::lines_of(journal_file)) {
            EXPECT_TRUE(text_shape::has_time_stamp(line)) << line;
            texts.push_back(line.size() >= 9 ? line.substr(9) : line);
        }
        return texts;
    }

    std::unique_ptr<toolkit::FrontEndUnit> unit;
    std::FILE* input_writer = nullptr;
    std::FILE* output_reader = nullptr;
    std::string journal_file;
    bool reader_started = false;
    bool saw_final_quit = false;  // the reader's last push at the end of the input was taken
};
