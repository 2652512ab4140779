/*
 * Drives the editor with scripted keys and checks the resulting lines, cursor and links. Keys are
 * queued first; edit_contents then opens the given text and works through them, and resume carries
 * on with keys queued later. Both give false while the editor is still open and true once Esc has
 * ended it, after which the saved file can be checked. The table holds cases that need a single
 * run, and the tests behind it look at the screen, the bell or several runs in a row.
 */
#include "edit_ops.h"

#include <gtest/gtest.h>

#include "editor_test_support.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using testing::EditorTest;
using testing::repeat;

// Lies above any one-byte key code, so plain and extended keys can share one list of integers.
constexpr int kExt = 0x100;  // marks an extended key in a key list

// A key is either a plain code (8 Backspace, 13 Enter, 25 Ctrl-Y) or kExt plus a scan code. Column
// and row count from 1 and give the cursor after the last key.
struct EditCase {
  const char* name;
  std::string contents;
  std::vector<int> keys;
  std::vector<std::string> lines;
  int column;
  int row;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class Editing : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editing, GivesTheLinesAndCursor) {
  const EditCase& c = GetParam();
  for (int k : c.keys) {
    if (k >= kExt) {
      con.extended(k - kExt);
    } else {
      con.key(k);
    }
  }
  EXPECT_FALSE(edit_contents(c.contents));
  EXPECT_EQ(lines(), c.lines);
  EXPECT_EQ(state.cursor_column, c.column);
  EXPECT_EQ(state.cursor_row, c.row);
  expect_links_sound();
  // Whatever the keys were, no line may grow into column 80.
  for (const std::string& l : lines()) EXPECT_LE(l.size(), 79u);
}

// Presses Right n times and then the given keys. From column 1 this leads to column n + 1, also
// beyond the end of the text, so rights(9, {'x'}) types at column 10.
std::vector<int> rights(int n, std::vector<int> then = {}) {
  std::vector<int> keys(static_cast<std::size_t>(n), kExt + kRight);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// The tail has distinct letters so that a lost last character can be noticed.
const std::string k79 = repeat('a', 70) + "bcdefghij";  // 79 characters

// Inserting X at column 5 of the full line keeps 4 + 1 + 74 = 79 characters and drops the j.
// Joining two lines of 50 keeps 29 of the second. Deleting a line leaves the column alone, so
// CtrlYFirstLine stays in column 2, where End had put the cursor. In ControlCodeStored the final
// blank is not typed; the two codes are inserted before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(
        EditCase{
            "TypeAtColumn10OfEmptyLine", "\r\n", rights(9, {'x'}), {repeat(' ', 9) + "x"}, 11, 1},
        EditCase{"InsertIntoFullLineDropsLast",
                 k79 + "\r\n",
                 rights(4, {'X'}),
                 {k79.substr(0, 4) + "X" + k79.substr(4, 74)},
                 6,
                 1},
        EditCase{"OverwriteReplaces", "abc\r\n", {kExt + kIns, 'x'}, {"xbc"}, 2, 1},
        EditCase{"OverwriteBehindEndAppends",
                 "abc\r\n",
                 {kExt + kIns, kExt + kEnd, 'y'},
                 {"abcy"},
                 5,
                 1},
        EditCase{"OverwriteComposed",
                 "abc\r\n",
                 {kExt + kIns, kExt + kF6, 'a'},
                 {"\xe0"
                  "bc"},
                 2,
                 1},
        EditCase{"DelRemovesUnderCursor", "abc\r\n", {kExt + kRight, kExt + kDel}, {"ac"}, 2, 1},
        EditCase{"DelBehindEndNothing",
                 "abc\r\ndef\r\n",
                 {kExt + kEnd, kExt + kDel},
                 {"abc", "def"},
                 4,
                 1},
        EditCase{"BackspaceBehindEndOnlyMoves", "abc\r\n", rights(5, {8}), {"abc"}, 5, 1},
        EditCase{
            "BackspaceJoins", "abc\r\ndef\r\nghi\r\n", {kExt + kDown, 8}, {"abcdef", "ghi"}, 4, 1},
        EditCase{"JoinBeyond79Cut",
                 repeat('a', 50) + "\r\n" + repeat('b', 50) + "\r\n",
                 {kExt + kDown, 8},
                 {repeat('a', 50) + repeat('b', 29)},
                 51,
                 1},
        EditCase{"BackspaceFirstLineNothing", "abc\r\n", {8}, {"abc"}, 1, 1},
        EditCase{"EnterAtColumn1", "abc\r\n", {13}, {"", "abc"}, 1, 2},
        EditCase{"EnterBehindEnd", "abc\r\n", rights(6, {13}), {"abc", ""}, 1, 2},
        EditCase{"EnterSplits", "abcdef\r\n", rights(2, {13}), {"ab", "cdef"}, 1, 2},
        EditCase{
            "EnterInOverwrite", "abcdef\r\n", rights(2, {kExt + kIns, 13}), {"ab", "cdef"}, 1, 2},
        EditCase{"CtrlYOnlyLine", "abc\r\n", {25}, {""}, 1, 1},
        EditCase{"CtrlYFirstLine", "a\r\nb\r\nc\r\n", {kExt + kEnd, 25}, {"b", "c"}, 2, 1},
        EditCase{"CtrlYMiddleLine", "a\r\nb\r\nc\r\n", {kExt + kDown, 25}, {"a", "c"}, 1, 2},
        EditCase{"CtrlYLastLineMovesUp",
                 "a\r\nb\r\nc\r\n",
                 {kExt + kDown, kExt + kDown, 25},
                 {"a", "b"},
                 1,
                 2},
        EditCase{"ControlCodeStored", "", {1, 7}, {"\x01\x07 "}, 3, 1}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(EditorTest, TypingAtColumn80FillsTo79AndRingsTheBell) {
  con.extended(kEnd);
  // End stops at column 21 behind the 20 characters, and 59 more steps reach column 80.
  for (int i = 0; i < 59; ++i) con.extended(kRight);
  con.keys("x");
  EXPECT_FALSE(edit_contents(repeat('c', 20) + "\r\n"));
  EXPECT_EQ(state.cursor_column, 80);
  EXPECT_EQ(lines(), std::vector<std::string>{repeat('c', 20) + repeat(' ', 59)});
  EXPECT_EQ(con.backend().beeps, 1);
  key(27);
  EXPECT_TRUE(resume());
  // The blanks filled in before the bell are saved as part of the line, followed by the DOS
  // end-of-file character 0x1A.
  EXPECT_EQ(file(), repeat('c', 20) + repeat(' ', 59) + "\x1a");
}

TEST_F(EditorTest, CtrlYOnTopRowScrollsBackOneLine) {
  // Line 24 on text row 1 after one scroll; deleting it shows line 23 on row 1.
  ext(kPgDn);
  ext(kUp, 22);
  EXPECT_FALSE(edit_contents(numbered(40)));
  ASSERT_EQ(state.top_line->str(), "2");
  ASSERT_EQ(state.cursor_row, 1);
  key(25);
  EXPECT_FALSE(resume());
  EXPECT_EQ(state.top_line->str(), "1");
  EXPECT_EQ(state.current_line->str(), "1");
  EXPECT_EQ(count_lines(), 39);
  EXPECT_EQ(line_at(2)->str(), "3");
  expect_links_sound();
}

TEST_F(EditorTest, ComposeMapsAndWritesTheMark) {
  ext(kF6);
  con.keys("a");
  EXPECT_FALSE(edit_contents("\r\n"));
  EXPECT_EQ(lines(), std::vector<std::string>{"\xe0"});
  EXPECT_EQ(static_cast<unsigned char>(at(68, 25)), kComposeMark);
  // A key without a row is entered as it is and writes the mark as well.
  mark(68, 25, '.');
  con.keys("x");
  EXPECT_FALSE(resume());
  EXPECT_EQ(lines(), std::vector<std::string>{"\xe0x"});
  // The dot placed before the key would still be here if only mapped keys wrote the mark.
  EXPECT_EQ(static_cast<unsigned char>(at(68, 25)), kComposeMark);
  // Switching compose mode off leaves the mark.
  ext(kF6);
  con.keys("a");
  EXPECT_FALSE(resume());
  // With compose mode off, the same key that gave 0xe0 before is entered as a plain a.
  EXPECT_EQ(lines(), std::vector<std::string>{"\xe0xa"});
  EXPECT_EQ(static_cast<unsigned char>(at(68, 25)), kComposeMark);
}

// The pairs are written out again rather than taken from the editor, so a change to either list
// fails the test. All 256 codes are tried, which also proves that those without a pair come back
// unchanged.
TEST(ComposeTable, MapsItsRowsAndPassesTheRest) {
  const std::pair<char, int> rows[] = {
      {'1', 191}, {'2', 253}, {'A', 30},  {'B', 225}, {'C', 60},  {'E', 228}, {'F', 213},
      {'H', 215}, {'I', 179}, {'J', 217}, {'L', 192}, {'N', 239}, {'P', 20},  {'R', 218},
      {'S', 90},  {'T', 194}, {'V', 251}, {'a', 224}, {'b', 11},  {'c', 60},  {'d', 235},
      {'e', 238}, {'f', 213}, {'i', 173}, {'j', 245}, {'n', 252}, {'o', 248}, {'r', 169},
      {'s', 122}, {'t', 212}, {'u', 230}, {'v', 31},  {'y', 231}};
  int mapped = 0;
  for (int c = 0; c < 256; ++c) {
    int expected = c;
    for (const auto& [key, code] : rows) {
      if (static_cast<unsigned char>(key) == c) expected = code;
    }
    if (expected != c) ++mapped;
    EXPECT_EQ(compose_lookup(static_cast<std::uint8_t>(c)), expected) << "code " << c;
  }
  // Each of the 33 pairs gives a code other than its key, so the count equals the number of rows
  // even though C and c share 60 and F and f share 213.
  EXPECT_EQ(mapped, 33);
}

}  // namespace
}  // namespace editor
