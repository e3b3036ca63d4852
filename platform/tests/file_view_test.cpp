/*
 * Checks a file view through its whole life, from open through map to close, against real scratch
 * files, and that a missing file or a folder is refused at the open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_view.h"
#include "platform/tests/scratch_file.h"

namespace {

TEST(FileView, MapsTheWholeFileReadOnly) {
    const std::string path = scratch::path("file_view_whole.bin");
    std::string bytes(200, '\0');
    // Each byte keeps the low eight bits of i * 7, so byte 37 holds 3 (259 - 256); neighbours
    // differ, and a shifted mapping would fail the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    { std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())); }

    platform::FileView view;
    ASSERT_EQ(platform::file_view_open(path.c_str(), &view), 1);
    EXPECT_EQ(view.size, 200u);
    // Opening gives the size alone; data stays null until file_view_map.
    EXPECT_EQ(view.data, nullptr);
    ASSERT_EQ(platform::file_view_map(&view), platform::file_view_ok);
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(std::memcmp(view.data, bytes.data(), bytes.size()), 0);
    // Another reader may open the file while it is mapped.
    platform::FileView second;
    ASSERT_EQ(platform::file_view_open(path.c_str(), &second), 1);
    platform::file_view_close(&second);
    // Closed before the file is removed, since Windows refuses to delete a mapped file.
    platform::file_view_close(&view);
    EXPECT_EQ(view.data, nullptr);
    scratch::remove(path);
}

TEST(FileView, MissingFileOrFolderDoesNotOpen) {
    platform::FileView view;
    EXPECT_EQ(platform::file_view_open(scratch::path("file_view_absent.bin").c_str(), &view), 0);
    EXPECT_EQ(view.data, nullptr);
    const std::string folder = scratch::path("file_view_folder");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(platform::file_view_open(folder.c_str(), &view), 0);
    scratch::remove(folder);
}

}  // namespace
