/*
 * Checks the order of the menu search, first over a made-up set of file names, then with the real
 * file probe in a temporary directory, where case and the kind of the file count as well.
 */
#include "menu_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "dos_env.h"
#include "dos_find.h"
#include "test_support.h"

namespace runpick {
namespace {

TEST(FindMenuFileTest, SearchOrder) {
  const std::string own = "/opt/runpick/";
  struct Case {
    std::string named;
    std::set<std::string> files;
    std::string found;
  } cases[] = {
      {"", {"NC.MNU", "VC.MNU"}, "VC.MNU"},
      {"", {"NC.MNU"}, "NC.MNU"},
      {"", {"NC.MNU", own + "VC.MNU"}, "NC.MNU"},
      {"", {own + "NC.MNU"}, own + "NC.MNU"},
      {"", {own + "NC.MNU", own + "VC.MNU"}, own + "VC.MNU"},
      {"MY.MNU", {"MY.MNU", "VC.MNU"}, "MY.MNU"},
      {"NO.MNU", {"NC.MNU"}, "NC.MNU"},
      {"NO.MNU", {own + "VC.MNU"}, own + "VC.MNU"},
      {"NO.MNU", {}, ""},
      {"", {}, ""},
  };
  // With "NC.MNU" here and "VC.MNU" in the program's directory the result is "NC.MNU": "VC.MNU"
  // wins only within one directory.
  for (const Case& c : cases) {
    const auto exists = [&c](const std::string& n) { return c.files.count(n) > 0; };
    EXPECT_EQ(find_menu_file(c.named, own, exists), c.found) << c.named << " " << c.found;
  }
}

TEST(FindMenuFileTest, RealFilesIgnoringCaseAndTheProgramsDirectory) {
  dos::testing::ScopedTempDir dir;
  ::mkdir("bin", 0777);
  dos::testing::write_file("bin/VC.MNU", "A\r\n");
  // The second argument becomes parameter 0, the path program_directory() cuts down to "…/bin/".
  dos::set_params({}, dir.path() + "/bin/runpick");
  EXPECT_EQ(program_directory(), dir.path() + "/bin/");
  EXPECT_EQ(find_menu_file("", program_directory(), dos::file_exists), dir.path() + "/bin/VC.MNU");
  // A menu in the current directory, stored in lower case, comes first.
  dos::testing::write_file("nc.mnu", "A\r\n");
  EXPECT_EQ(find_menu_file("", program_directory(), dos::file_exists), "NC.MNU");
  // A directory of that name is no menu file.
  ::mkdir("VC.MNU", 0777);
  // Were the directory accepted, it would win, as "VC.MNU" is probed after "NC.MNU".
  EXPECT_EQ(find_menu_file("", program_directory(), dos::file_exists), "NC.MNU");
}

}  // namespace
}  // namespace runpick
