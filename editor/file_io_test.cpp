/*
 * Drives the editor with scripted keys and checks the files it leaves, the list of lines and the
 * 80 by 25 screen. A test queues its keys first; edit or edit_contents then plays them and gives
 * true when Esc saved and left, false when the script ran out with the document still open. After
 * a false result, resume goes on with the same document, so a test can change the disk, the screen
 * or the pool's limit between two runs. The SaveMessage tests call the message functions alone,
 * without an editor.
 */
#include "file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "editor_test_support.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using testing::EditorTest;
using testing::repeat;

// The name becomes part of the test's name, so it must be unique and hold only characters that
// googletest accepts there, with no blanks or hyphens.
struct RoundTrip {
  const char* name;
  std::string on_disk;
  std::string saved;
};

// googletest finds this by the type's namespace and prints the case's name in place of its raw
// bytes, which may be control codes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

class FileRoundTrip : public EditorTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FileRoundTrip, LoadThenSaveGivesTheFormat) {
  // Queued before the run starts: Esc is then the first key read, so the text is saved just as it
  // was loaded.
  key(27);
  EXPECT_TRUE(edit_contents(GetParam().on_disk));
  EXPECT_EQ(file(), GetParam().saved);
}

std::string all_bytes_but_line_ends() {
  std::string s;
  // CR and Ctrl-Z would end the line or the text. The limit of 79 is a full line, so the result is
  // bytes 1 to 81 without those two; LF is among them and stays, since no CR stands before it.
  for (int c = 1; c < 256; ++c) {
    if (c != 13 && c != 26 && s.size() < 79) s += static_cast<char>(c);
  }
  return s;
}

// EmptyFile and CtrlZFirst save a blank because load_lines finds the end at once and never sets
// the first line, which keeps the blank of a new document. The literals are split behind \x1a
// because a hex escape would take a following "a" or "c" as a further digit. The last case adds
// bytes above 127 on a second line.
INSTANTIATE_TEST_SUITE_P(
    Formats, FileRoundTrip,
    ::testing::Values(RoundTrip{"CrLf", "a\r\nb\r\n", "a\r\nb\x1a"},
                      RoundTrip{"NoFinalLineEnd", "a\r\nb", "a\r\nb\x1a"},
                      RoundTrip{"EndsWithEmptyLine", "a\r\n\r\n", "a\r\n\x1a"},
                      RoundTrip{"LoneLfStaysInLine", "a\nb\r\nc\n", "a\nb\r\nc\n\x1a"},
                      RoundTrip{"LoneCrEndsLine", "a\rb\r\n", "a\r\nb\x1a"},
                      RoundTrip{"TabKept", "\tx\ty\r\n", "\tx\ty\x1a"},
                      RoundTrip{"CtrlZInTheMiddle",
                                "a\r\nb\x1a"
                                "c\r\nd\r\n",
                                "a\r\nb\x1a"},
                      RoundTrip{"LongLineCut", repeat('L', 100) + "\r\nnext\r\n",
                                repeat('L', 79) + "\r\nnext\x1a"},
                      RoundTrip{"EmptyFile", "", " \x1a"},
                      RoundTrip{"CtrlZFirst",
                                "\x1a"
                                "abc",
                                " \x1a"},
                      RoundTrip{"BytesUnconverted",
                                all_bytes_but_line_ends() + "\r\n\xe2\x94\x80\r\n",
                                all_bytes_but_line_ends() + "\r\n\xe2\x94\x80\x1a"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// The line is emptied by key 25 and no longer holds a new document's blank. As the last line it
// gets no CR LF, so Ctrl-Z is the whole file.
TEST_F(EditorTest, OneEmptyLineIsSavedAsCtrlZAlone) {
  key(25);
  key(27);
  EXPECT_TRUE(edit_contents("abc\r\n"));
  EXPECT_EQ(file(), "\x1a");
}

TEST_F(EditorTest, SaveKeepsPermissionsAndWritesThroughALink) {
  dos::testing::write_file("real.txt", "abc\r\n");
  ::chmod("real.txt", 0640);
  std::filesystem::create_symlink("real.txt", "link.txt");
  con.keys("x");
  key(27);
  EXPECT_TRUE(edit("link.txt"));
  // The link was there at the load, so state.loaded.link is true and the save follows it. Were it
  // not followed, link.txt would become an ordinary file and real.txt would keep the old text.
  EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
  EXPECT_EQ(file("real.txt"), "xabc\x1a");
  struct stat st {};
  ASSERT_EQ(::stat("real.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(std::filesystem::exists("link.txt.save"));
}

TEST_F(EditorTest, CtrlKWithThreeLineFileOnLine5) {
  dos::testing::write_file("ins.txt", "i1\r\ni2\r\ni3\r\n");
  ext(kDown, 4);
  key(11);
  con.keys("R");
  con.keys("ins.txt");
  key(13);
  EXPECT_FALSE(edit_contents(numbered(10)));
  EXPECT_EQ(lines(), (std::vector<std::string>{"1", "2", "3", "4", "5", "i1", "i2", "i3", "6", "7",
                                               "8", "9", "10"}));
  // load_lines leaves current_line on the last line read, i3, so this holds only when it is put
  // back to the cursor's line after the insert.
  EXPECT_EQ(state.current_line->str(), "5");
  EXPECT_EQ(state.cursor_row, 5);
  expect_links_sound();
  // The prompt scrolled the screen: the redraw repainted rows 2 to 24, row 25 is blank.
  EXPECT_EQ(con.row_text(6).substr(0, 3), "5  ");
  EXPECT_EQ(con.row_text(7).substr(0, 3), "i1 ");
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file(), "1\r\n2\r\n3\r\n4\r\n5\r\ni1\r\ni2\r\ni3\r\n6\r\n7\r\n8\r\n9\r\n10\x1a");
}

TEST_F(EditorTest, ThePromptReadsTheNameOnRow25WithTheUnderline) {
  mark(40, 25, 'o');  // the rest of row 25 is not cleared first
  key(11);
  con.keys("Rins");
  EXPECT_FALSE(edit_contents("a\r\n"));  // the script ends while the name is typed
  EXPECT_EQ(con.row_text(25).substr(0, 20), "VKLADANY SUBOR: ins ");
  EXPECT_EQ(at(40, 25), 'o');
  EXPECT_EQ(con.attr(1, 25), 0x1e);
  // The prompt takes 16 cells and "ins" three more, so the cursor waits in column 20.
  EXPECT_EQ(con.screen().cursor_column, 20);
  EXPECT_EQ(con.screen().cursor_row, 25);
  EXPECT_EQ(con.screen().cursor_start, 6);
  EXPECT_FALSE(con.screen().cursor_hidden());
}

TEST_F(EditorTest, CtrlKLowerRAndCtrlRInsertToo) {
  dos::testing::write_file("ins.txt", "i\r\n");
  // 18 is Ctrl-R. The braces make 'r' an int, as a list of a char and an int has no common type to
  // deduce. Both rounds are queued for one run.
  for (int second : {int{'r'}, 18}) {
    key(11);
    key(second);
    con.keys("ins.txt");
    key(13);
  }
  EXPECT_FALSE(edit_contents("a\r\n"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "i", "i"}));
}

TEST_F(EditorTest, PromptScrollsTheWholeScreen) {
  mark(1, 1, 'q');
  // The first run draws the screen, so the mark set after it is not painted over before the prompt
  // appears.
  EXPECT_FALSE(edit_contents("top\r\nsecond\r\n"));
  mark(70, 2, 'w');  // row 2 holds this until the scroll moves it to row 1
  key(11);
  con.keys("r");
  con.keys("missing.txt");
  key(13);
  EXPECT_FALSE(resume());
  // The scroll moved "top" from row 2 to row 1 and pushed the q out. The redraw starts at row 2,
  // so row 1 keeps what was scrolled into it, even though the file could not be opened.
  EXPECT_EQ(at(1, 1), 't');
  EXPECT_EQ(at(70, 1), 'w');
  EXPECT_EQ(con.row_text(2).substr(0, 4), "top ");
  EXPECT_EQ(con.row_text(3).substr(0, 7), "second ");
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  EXPECT_EQ(lines(), (std::vector<std::string>{"top", "second"}));
}

TEST_F(EditorTest, CtrlKWithAnotherKeyDoesNothing) {
  EXPECT_FALSE(edit_contents("abc\r\n"));
  mark(40, 10);
  key(11);
  con.keys("x");
  key(11);
  ext(kF2);  // both codes of the extended key are used up: no save
  EXPECT_FALSE(resume());
  // The mark survives because insert_file asks for a redraw only once the prompt has been
  // answered.
  EXPECT_EQ(at(40, 10), '#');
  EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
  // A save would have written Ctrl-Z in place of the final CR LF.
  EXPECT_EQ(file(), "abc\r\n");
  EXPECT_TRUE(con.backend().keys.empty());
}

TEST_F(EditorTest, InsertingAnEmptyFileInsertsNothing) {
  dos::testing::write_file("empty.txt", "");
  key(11);
  con.keys("r");
  con.keys("empty.txt");
  key(13);
  EXPECT_FALSE(edit_contents("a\r\nb\r\n"));
  // insert_file tests for the end of the file before it takes a record; otherwise an empty line
  // would stand between a and b.
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b"}));
  expect_links_sound();
}

TEST_F(EditorTest, PoolRunningOutAfterTwoLinesOfAnInsertedFile) {
  dos::testing::write_file("ins.txt", "i1\r\ni2\r\ni3\r\ni4\r\n");
  EXPECT_FALSE(edit_contents("a\r\nb\r\nc\r\n"));
  // insert_file takes the first record for i1 and load_lines the second for i2. The request for i3
  // fails, and b must still be linked behind i2.
  line_pool().set_limit(line_pool().in_use() + 2);
  key(11);
  con.keys("r");
  con.keys("ins.txt");
  key(13);
  EXPECT_FALSE(resume());
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "i1", "i2", "b", "c"}));
  expect_links_sound();
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  EXPECT_EQ(con.attr(1, 25) >> 4, 1);  // blanked in the blue background
}

TEST_F(EditorTest, PoolRunningOutWhileLoadingKeepsTheLinesRead) {
  line_pool().set_limit(3);
  key(27);
  EXPECT_TRUE(edit_contents(numbered(10)));
  EXPECT_EQ(file(), "1\r\n2\r\n3\x1a");
}

TEST_F(EditorTest, EnterWithThePoolExhaustedChangesNothing) {
  EXPECT_FALSE(edit_contents("abc\r\n"));
  line_pool().set_limit(line_pool().in_use());
  // Shows that row 25 is blanked even though the Enter fails for want of a record.
  mark(5, 25, 'm');
  ext(kRight);
  key(13);
  EXPECT_FALSE(resume());
  EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
  EXPECT_EQ(state.cursor_column, 2);
  EXPECT_EQ(state.cursor_row, 1);
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
}

// Only a name where nothing stands is a new document (an existing file that cannot be
// read is refused: file_safety_test.cpp).
TEST_F(EditorTest, AMissingFileStartsWithOneBlank) {
  for (const char* name : {"nothing-here.txt", "no-dir/nothing.txt"}) {
    // Each round needs a fresh document, as the fixture's state outlives the first edit.
    release_document();
    EXPECT_FALSE(edit(name));
    EXPECT_EQ(lines(), std::vector<std::string>{" "}) << name;
    EXPECT_EQ(con.row_text(25), repeat(' ', 80)) << name;
  }
  // Opening a missing name must not create it.
  EXPECT_EQ(entries(), std::vector<std::string>{});
}

TEST(SaveMessage, NamesTheFileAndTheReasonInOneRow) {
  EXPECT_EQ(save_failure_message("notes.txt", "Permission denied"),
            "Not saved: notes.txt (Permission denied); Ctrl-C quits unsaved");
  const std::string long_name = "/very/" + repeat('d', 120) + "/notes.txt";
  const std::string m = save_failure_message(long_name, "No space left on device");
  EXPECT_LE(m.size(), 79u);
  EXPECT_NE(m.find("notes.txt (No space left on device); Ctrl-C quits unsaved"), std::string::npos);
  // Control codes of a Linux name would scroll or move the cursor on row 25.
  EXPECT_EQ(save_failure_message("a\nb\rc\bd\x1b", "No such file or directory"),
            "Not saved: a?b?c?d? (No such file or directory); Ctrl-C quits unsaved");
  // A long reason gives way before the name's last characters and the way out do.
  const std::string cut = save_failure_message(long_name, repeat('r', 100));
  EXPECT_LE(cut.size(), 79u);
  // The head takes 11 cells and the way out 22. The reason's part is cut to 34, brackets and
  // leading blank included, which leaves 12 for the name: three dots and its last nine characters.
  EXPECT_NE(cut.find("...notes.txt (rrr"), std::string::npos) << cut;
  EXPECT_EQ(cut.substr(cut.size() - 23), "); Ctrl-C quits unsaved");
}

TEST(SaveMessage, AChangedFileIsNamedWithTheWaysOnInOneRow) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The fixed text takes 66 of the 79 cells, so a name gets 13: a longer one is shown as three
  // dots and its last ten characters.
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      {"/home/sysop/" + repeat('n', 40) + ".txt", "...nnnnnn.txt"},
      {"a\nb\x1b", "a?b?"},
  };
  for (const Case& c : cases) {
    const std::string m = changed_on_disk_message(c.name);
    EXPECT_LE(m.size(), 79u) << m;
    EXPECT_EQ(m, c.shown + " changed on disk: Esc/F2 again saves over it, Ctrl-C quits unsaved");
  }
}

TEST_F(EditorTest, AFailedSaveOfANameWithAnLfScrollsNothing) {
  con.keys("abc");
  ext(kF2);
  EXPECT_FALSE(edit("nodir/a\nb"));
  // Had the LF reached the screen on row 25, this text would have moved up to row 1.
  EXPECT_EQ(con.row_text(2).substr(0, 3), "abc");
  EXPECT_EQ(con.row_text(25).rfind("Not saved: nodir/a?b (", 0), 0u) << con.row_text(25);
}

TEST_F(EditorTest, AFullDiskEndsTheSaveWithAMessageAndKeepsEverything) {
  const std::string original = numbered(500);
  dos::testing::write_file("t.txt", original);
  con.keys("new");
  ext(kF2);
  key(27);
  {
    // The text to save is 2394 bytes: 1395 characters, 998 for the CR LF pairs and one Ctrl-Z. The
    // write therefore fails partway, and the limit ends with this block so that the later Esc can
    // succeed.
    dos::testing::FileSizeLimit limit(1000);
    EXPECT_FALSE(edit("t.txt"));  // neither F2 nor Esc could save: editing goes on
  }
  EXPECT_EQ(file(), original);
  const std::string message = "Not saved: t.txt (File too large); Ctrl-C quits unsaved";
  EXPECT_EQ(con.row_text(25), message + repeat(' ', 80 - static_cast<int>(message.size())));
  EXPECT_EQ(con.attr(1, 25), 0x1e);
  EXPECT_EQ(lines().front(), "new1");
  EXPECT_EQ(lines().size(), 500u);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename(), "t.txt");  // no temporary left behind
  }
  // With room again the next Esc saves.
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file().substr(0, 9), "new1\r\n2\r\n");
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));  // the failure message has gone
  EXPECT_EQ(con.screen().cursor_row, 20);
  EXPECT_EQ(con.screen().cursor_column, 1);
}

// Runs `body` as the unprivileged user "nobody" in a child process (root passes every
// permission check, so read-only files and directories need another user).
template <typename Body>
void as_nobody(Body body) {
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
        std::_Exit(body() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorTest, AReadOnlyFileIsNotSavedAndEditingGoesOn) {
  dos::testing::write_file("ro.txt", "abc\r\n");
  ::chmod("ro.txt", 0444);
  con.keys("x");
  key(27);
  EXPECT_FALSE(edit("ro.txt"));
  EXPECT_EQ(con.row_text(25).rfind("Not saved: ro.txt (Permission denied)", 0), 0u)
      << con.row_text(25);
  EXPECT_EQ(lines(), std::vector<std::string>{"xabc"});
  EXPECT_EQ(file("ro.txt"), "abc\r\n");
  // Made writable again (a change of the file's inode, which the save sees), the next
  // F2 says so, the one after saves and the message goes; so does Esc.
  ::chmod("ro.txt", 0644);
  ext(kF2);
  EXPECT_FALSE(resume());
  EXPECT_EQ(file("ro.txt"), "abc\r\n");
  EXPECT_EQ(con.row_text(25).rfind("ro.txt changed on disk: ", 0), 0u) << con.row_text(25);
  // The F2 before set save_over_change, so this one skips the comparison and writes. The save then
  // clears the flag and records the file's new state, which lets the Esc below save without
  // another warning.
  ext(kF2);
  EXPECT_FALSE(resume());
  EXPECT_EQ(file("ro.txt"), "xabc\x1a");
  EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file("ro.txt"), "xabc\x1a");
  EXPECT_EQ(con.screen().cursor_row, 20);
  EXPECT_EQ(con.screen().cursor_column, 1);
}

TEST_F(EditorTest, AReadOnlyDirectoryRewritesAWritableFileInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  // Root passes every permission check of a directory, so the save runs as "nobody"
  // in a child process, in root's directory with a file of its own.
  ::chmod(dir.path().c_str(), 0755);
  dos::testing::write_file("mine.txt", "abc\r\n");
  // The file is the user's own and can be written, but root's directory takes no new file from
  // that user, so only the rewrite in place is left.
  ASSERT_EQ(::chown("mine.txt", 65534, 65534), 0);
  // The group must be changed first, since setgid is refused once root has been given up. Exit
  // code 3 means the switch failed and 1 that the save did. The child's screen and document are
  // lost with it, so the parent can check only the file.
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
        con.keys("x");
        key(27);
        std::_Exit(edit("mine.txt") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file("mine.txt"), "xabc\x1a");
}

}  // namespace
}  // namespace editor
