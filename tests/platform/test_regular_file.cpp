/*
 * Checks that OpenRegularFile returns a handle only for an existing regular file and null for a
 * FIFO, a folder, a missing name, a device and the empty path. It also checks that ReadFileBytes
 * reads a regular file whole but refuses the FIFO, and timing all the calls shows none of them
 * blocked on the FIFO.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "image/file_bytes.h"
#include "platform/regular_file.h"
#include "test_support.h"

namespace tavora {
namespace {

TEST(RegularFile, OnlyARegularFileOpensAndNothingWaits) {
  test::TempDir dir;
  dir.Write("picture.bin", {1, 2, 3});
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Nobody ever writes to the FIFO: opening it the ordinary way would wait for ever.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(OpenRegularFile(dir.File("picture.bin")), nullptr);
  EXPECT_EQ(OpenRegularFile(dir.File("fifo")), nullptr);
  EXPECT_EQ(OpenRegularFile(dir.path()), nullptr);
  EXPECT_EQ(OpenRegularFile(dir.File("missing")), nullptr);
  EXPECT_EQ(OpenRegularFile("/dev/zero"), nullptr);
  EXPECT_EQ(OpenRegularFile(""), nullptr);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileBytes(dir.File("picture.bin"), bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(ReadFileBytes(dir.File("fifo"), bytes));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tavora
