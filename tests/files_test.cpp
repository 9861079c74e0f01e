#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

using quillon::FileIdentity;

// Only a regular file named twice is one file at risk: the same device and inode (volume and file
// index), and the device counts as much as the inode.
TEST(Files, SameRegularFile) {
  const FileIdentity list{.device = 8, .index = 1234, .regular = true};
  const struct {
    const char* name;
    FileIdentity open;
    FileIdentity named;
    bool same;
  } cases[] = {
      {"the same regular file", list, list, true},
      {"another file on the same device", list, {8, 1235, true}, false},
      {"the same inode number on another device", list, {9, 1234, true}, false},
      {"a terminal or other device named twice", {5, 7, false}, {5, 7, false}, false},
      {"a FIFO named twice", {8, 99, false}, {8, 99, false}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quillon::is_same_regular_file(c.open, c.named), c.same) << c.name;
  }
}

}  // namespace
