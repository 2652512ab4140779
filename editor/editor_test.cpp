#include "editor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dos_env.h"
#include "dos_error.h"
#include "editor_test_support.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using testing::EditorTest;
using testing::repeat;

// Ordinary codes end at 255, so adding 256 keeps the two kinds apart in one list: 67 is typed as a
// character, while kExt + 67 is sent as scan code 67.
constexpr int kExt = 0x100;  // marks an extended key in a key list

// Column and row are the expected cursor position, counted from 1. The name becomes part of the
// test's name, so it must be unique and hold no spaces or punctuation.
struct DispatchCase {
  const char* name;
  std::vector<int> keys;
  std::vector<std::string> lines;
  int column;
  int row;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyDispatch : public EditorTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(KeyDispatch, CarriesOutTheKeysAction) {
  const DispatchCase& c = GetParam();
  for (int k : c.keys) {
    if (k >= kExt) {
      con.extended(k - kExt);
    } else {
      con.key(k);
    }
  }
  // No case may hold a quitting key: the script has to run out, which gives false and leaves the
  // document unsaved in memory for the checks below.
  EXPECT_FALSE(edit_contents("hello\r\nworld\r\n"));
  EXPECT_EQ(lines(), c.lines);
  EXPECT_EQ(state.cursor_column, c.column);
  EXPECT_EQ(state.cursor_row, c.row);
  expect_links_sound();
}

const std::vector<std::string> kUnchanged = {"hello", "world"};

// The cursor starts at column 1 of row 1. For Backspace, two Rights lead to column 3, then code 8
// removes the "e" and steps back to column 2. Code 11 makes insert_file wait for a second key, and
// "x" is not one it accepts, so both keys are swallowed and nothing is typed. End stops at column
// 6, one past the five letters.
INSTANTIATE_TEST_SUITE_P(
    BothTables, KeyDispatch,
    ::testing::Values(
        DispatchCase{"Backspace", {kExt + kRight, kExt + kRight, 8}, {"hllo", "world"}, 2, 1},
        DispatchCase{"Tab", {9}, kUnchanged, 8, 1},
        DispatchCase{"CtrlKOtherKey", {11, 'x'}, kUnchanged, 1, 1},
        DispatchCase{"Enter", {13}, {"", "hello", "world"}, 1, 2},
        DispatchCase{"CtrlY", {25}, {"world"}, 1, 1},
        DispatchCase{"PrintableTyped", {'x'}, {"xhello", "world"}, 2, 1},
        DispatchCase{"CtrlATyped", {1}, {"\x01hello", "world"}, 2, 1},
        DispatchCase{"HighCodeTyped", {255}, {"\xffhello", "world"}, 2, 1},
        DispatchCase{"F6ThenComposed", {kExt + kF6, 'a'}, {"\xe0hello", "world"}, 2, 1},
        DispatchCase{"F6Twice", {kExt + kF6, kExt + kF6, 'a'}, {"ahello", "world"}, 2, 1},
        DispatchCase{"Home", {kExt + kEnd, kExt + kHome}, kUnchanged, 1, 1},
        DispatchCase{"Up", {kExt + kDown, kExt + kUp}, kUnchanged, 1, 1},
        DispatchCase{"PgUp", {kExt + kDown, kExt + kPgUp}, kUnchanged, 1, 1},
        DispatchCase{"Left", {kExt + kRight, kExt + kRight, kExt + kLeft}, kUnchanged, 2, 1},
        DispatchCase{"Right", {kExt + kRight}, kUnchanged, 2, 1},
        DispatchCase{"End", {kExt + kEnd}, kUnchanged, 6, 1},
        DispatchCase{"Down", {kExt + kDown}, kUnchanged, 1, 2},
        DispatchCase{"PgDn", {kExt + kPgDn}, kUnchanged, 1, 2},
        DispatchCase{"InsOverwrites", {kExt + kIns, 'x'}, {"xello", "world"}, 2, 1},
        DispatchCase{"Del", {kExt + kDel}, {"ello", "world"}, 1, 1},
        DispatchCase{"CtrlPgDn", {kExt + kCtrlPgDn}, kUnchanged, 6, 2},
        DispatchCase{"CtrlPgUp", {kExt + kCtrlPgDn, kExt + kCtrlPgUp}, kUnchanged, 1, 1},
        DispatchCase{"F9", {kExt + 67}, kUnchanged, 1, 1},
        DispatchCase{"F10", {kExt + 68}, kUnchanged, 1, 1},
        DispatchCase{"UnknownScan", {kExt + 1, kExt + 200}, kUnchanged, 1, 1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// A missing file opens as one line holding a blank. The typed letter is inserted before that
// blank, which is why the blank stands between the letter and the closing Ctrl-Z.
TEST_F(EditorTest, EscAndAltXBothSave) {
  con.keys("a");
  key(27);
  EXPECT_TRUE(edit("one.txt"));
  EXPECT_EQ(file("one.txt"), "a \x1a");
  release_document();
  con.keys("b");
  ext(kAltX);
  EXPECT_TRUE(edit("two.txt"));
  EXPECT_EQ(file("two.txt"), "b \x1a");
}

TEST_F(EditorTest, MissingFileCreatedAsBlankAndCtrlZ) {
  key(27);
  EXPECT_TRUE(edit("new.txt"));
  EXPECT_EQ(file("new.txt"), " \x1a");
  // The end leaves the cursor visible at column 1 of row 20, yellow on blue.
  EXPECT_EQ(con.screen().cursor_row, 20);
  EXPECT_EQ(con.screen().cursor_column, 1);
  EXPECT_FALSE(con.screen().cursor_hidden());
  // Background 1 sits in the high four bits and text colour 14 in the low four, giving 0x1e.
  EXPECT_EQ(con.screen().attr, 0x1e);
}

TEST_F(EditorTest, F2SavesAndEditingGoesOn) {
  ext(kF2);
  EXPECT_FALSE(edit_contents("abc\r\n"));
  EXPECT_EQ(file(), "abc\x1a");
  // F2 then Esc writes twice: the second write finds the file F2 left.
  con.keys("x");
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file(), "xabc\x1a");
}

// Written by another process since the load, the file is not replaced at the first
// Esc: row 25 says so and how to go on; the Esc after that writes over it.
TEST_F(EditorTest, AFileChangedOnDiskIsSavedOverOnlyAtTheSecondRequest) {
  con.keys("x");
  EXPECT_FALSE(edit_contents("abc\r\n"));
  dos::testing::write_file("t.txt", "changed behind our back");
  key(27);
  EXPECT_FALSE(resume());
  EXPECT_EQ(file(), "changed behind our back");
  EXPECT_EQ(con.row_text(25),
            "t.txt changed on disk: Esc/F2 again saves over it, Ctrl-C quits unsaved" +
                std::string(9, ' '));
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file(), "xabc\x1a");
}

TEST_F(EditorTest, InsTogglesTheCursorShapeAtTheNextWait) {
  // The shape is set just before each wait and hidden once a key arrives, so it can be read only
  // where the script has run out.
  EXPECT_FALSE(edit());
  EXPECT_EQ(con.screen().cursor_start, 6);  // underline in insert mode
  ext(kIns);
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.screen().cursor_start, 0);  // block in overwrite mode
  ext(kIns);
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.screen().cursor_start, 6);
}

TEST_F(EditorTest, KeysThatChangeNothingDrawNothing) {
  EXPECT_FALSE(edit_contents(numbered(30)));
  // The marks go straight into the screen cells, bypassing the editor. The numbers are at most two
  // characters long, so redrawing these rows would put blanks over column 40.
  mark(40, 5);
  mark(40, 20);
  ext(67);   // F9
  ext(68);   // F10
  ext(kF6);  // toggles draw nothing by themselves
  ext(kIns);
  ext(kUp);  // on the first line
  ext(kDown);
  ext(kRight);
  key(9);
  EXPECT_FALSE(resume());
  EXPECT_EQ(at(40, 5), '#');
  EXPECT_EQ(at(40, 20), '#');
}

TEST_F(EditorTest, WrongCommandLineShowsTheBoxAndEndsWithZero) {
  for (const auto& params : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"},
                             std::vector<std::string>{""}}) {
    dos::set_params(params);
    ext(kF2);  // an extended key is read whole
    EXPECT_EQ(editor_main(), 0);
    // A leftover entry would mean that only the prefix of the extended key had been taken.
    EXPECT_TRUE(con.backend().keys.empty());
    EXPECT_EQ(con.row_text(7).substr(34, 8), " Editor ");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST_F(EditorTest, OneParameterEditsThatFile) {
  dos::set_params({"p.txt"});
  con.keys("hi");
  key(27);
  EXPECT_EQ(editor_main(), 0);
  EXPECT_EQ(file("p.txt"), "hi \x1a");
}

TEST_F(EditorTest, LongLinuxNameIsUsedWhole) {
  // The name has 104 characters, more than DOS's 79 but within the 255 Linux allows.
  const std::string name = repeat('n', 100) + ".txt";
  key(27);
  EXPECT_TRUE(edit_contents("kept\r\n", name));
  // Ctrl-Z in place of CR LF proves that the save reached this very file and not one with a
  // shortened name.
  EXPECT_EQ(file(name), "kept\x1a");
}

TEST_F(EditorTest, CtrlBreakEndsWith255WithoutSaving) {
  con.keys("abc");
  con.backend().keys.push_back(dos::kBreakKey);
  try {
    // ProgramExit is not the exception the fixture catches, so it passes through edit() to the
    // handler here.
    edit_contents("old\r\n");
    FAIL() << "Ctrl-Break did not end the program";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(file(), "old\r\n");
}

}  // namespace
}  // namespace editor

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

// Random keys of both tables (no prompt, no end): after every key the list, the cursor
// and the view keep their limits, and the screen shows exactly the document, so the
// deferred drawing never misses a change.
TEST_F(EditorTest, RandomKeysKeepTheInvariantsAndTheScreen) {
  const int scans[] = {kF6,   kHome, kUp,  kPgUp, kLeft,     kRight,    kEnd,
                       kDown, kPgDn, kIns, kDel,  kCtrlPgDn, kCtrlPgUp, 67};
  // 11 and 27 are left out because they would open a prompt or end the session. 200 and 1 have no
  // row in the key table and are typed as characters.
  const int codes[] = {8, 9, 13, 25, 'a', 'b', 'x', ' ', '1', 200, 1};
  EXPECT_FALSE(edit_contents(numbered(40)));
  // The fixed seed repeats the same key sequence in each run, so a reported step number can be
  // reproduced.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the result is taken from
    // bits 16 to 30.
    return (seed >> 16) & 0x7fff;
  };
  for (int step = 0; step < 3000; ++step) {
    const unsigned r = next();
    if (r % 3 == 0) {
      ext(scans[next() % std::size(scans)]);
    } else if (r % 3 == 1 && step % 7 == 0) {
      // Bursts of 0 to 89 Rights are long enough to push the cursor against its limit at column
      // 80.
      ext(kRight, static_cast<int>(next() % 90));
    } else {
      key(codes[next() % std::size(codes)]);
    }
    // Drawing owed by the last key is done at the start of the next pass, before it waits.
    // Stopping at that wait therefore leaves a finished screen to compare.
    ASSERT_FALSE(resume());
    expect_links_sound();
    ASSERT_GE(state.cursor_column, 1);
    ASSERT_LE(state.cursor_column, 80);
    ASSERT_GE(state.cursor_row, 1);
    ASSERT_LE(state.cursor_row, 23);
    const LineRecord* line = state.top_line;
    for (int row = 1; row <= 23; ++row) {
      // Text row 1 lies on screen row 2, hence the offset of one. Rows past the last line must be
      // blank.
      std::string shown = con.row_text(row + 1);
      std::string want = line != nullptr ? line->str() : "";
      ASSERT_LE(want.size(), 79u);
      want.resize(80, ' ');
      ASSERT_EQ(shown, want) << "step " << step << ", text row " << row;
      if (row < state.cursor_row) {
        ASSERT_NE(line, nullptr) << "cursor below the last line";
      }
      if (line != nullptr) line = line->next;
    }
    ASSERT_NE(line_number(state.top_line), 0);
  }
}

}  // namespace
}  // namespace editor
