// A ROM file of a test's own, for the units' ROM-file variables: an image's bytes cut or
// padded to a size, one byte changed if asked, written under the test's temporary folder
// and removed when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"

namespace brisel::machines::testing {

class RomFile {
  public:
    explicit RomFile(const std::string& name)
        : path_(::testing::TempDir() + name + "_" + std::to_string(platform::process_id()) + ".bin") {}
    ~RomFile() { std::remove(path_.c_str()); }
    RomFile(const RomFile&) = delete;
    RomFile& operator=(const RomFile&) = delete;

    // Writes `size` bytes: the image's first ones, then filler; `changed` flips one byte
    // (-1: none). The path.
    const std::string& write(const uint8_t* image, size_t image_size, size_t size, long changed = -1) {
        std::vector<uint8_t> bytes(size, 0x5A);
        std::copy(image, image + std::min(size, image_size), bytes.begin());
        if (changed >= 0) bytes[static_cast<size_t>(changed)] ^= 0x01;
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path_;
        if (f != nullptr) {
            if (!bytes.empty()) {
                EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            }
            std::fclose(f);
        }
        return path_;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace brisel::machines::testing
