#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("quillon-files-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
               "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write("list.lst", "AREA .... An area\n");
    write("twin.lst", "AREA .... An area\n");
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const char* name) const { return (folder_ / name).string(); }
  void write(const char* name, const char* text) const { std::ofstream(path(name)) << text; }

  // Whether a run reading `input` would refuse to write `output` as the input itself.
  bool refused(const std::string& input, const std::string& output) const {
    quillon::SameFile output_is_input = quillon::SameFile::No;
    const int fd = quillon::open_input_file(input.c_str(), output.c_str(), output_is_input);
    EXPECT_GE(fd, 0) << input;
    if (fd >= 0) quillon::close_file(fd);
    return output_is_input == quillon::SameFile::Yes;
  }

  fs::path folder_;
};

// The list, under whatever name leads to it, is the input; another file, even with the same
// bytes, or one not made yet, is not.
TEST_F(Files, TheInputUnderAnyNameIsTheInput) {
  const std::string list = path("list.lst");
  EXPECT_TRUE(refused(list, list));
  EXPECT_TRUE(refused(list, (folder_ / "." / "list.lst").string()));
  EXPECT_FALSE(refused(list, path("twin.lst")));
  EXPECT_FALSE(refused(list, path("new.eco")));

  std::error_code error;
  fs::create_hard_link(list, path("hard.lst"), error);
  if (!error) {
    EXPECT_TRUE(refused(list, path("hard.lst")));
  }
  fs::create_symlink(list, path("soft.lst"), error);
  if (!error) {
    EXPECT_TRUE(refused(list, path("soft.lst")));
    EXPECT_TRUE(refused(path("soft.lst"), list));
  }
}

#ifndef _WIN32
// A device read and written is no file a run could truncate under itself.
TEST_F(Files, ADeviceNamedTwiceIsNoDanger) {
  EXPECT_FALSE(refused("/dev/null", "/dev/null"));
}
#endif

// A folder is no list.
TEST_F(Files, AFolderCannotBeOpenedAsAList) {
  quillon::SameFile output_is_input = quillon::SameFile::Yes;
  EXPECT_LT(
      quillon::open_input_file(folder_.string().c_str(), path("out.eco").c_str(), output_is_input),
      0);
  EXPECT_LT(quillon::open_list_file(folder_.string().c_str()), 0);
}

}  // namespace
