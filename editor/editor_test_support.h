// A fixture for the editor's tests: a scratch directory, a headless console, and
// sessions of edit_file driven by scripted keys that stop where the script ends, so
// the state and the screen can be read at that point.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor.h"
#include "headless_console.h"
#include "line_list.h"
#include "scan_codes.h"
#include "test_support.h"

namespace editor::testing {

inline std::string repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() { reset_editor_state(); }
  ~EditorTest() override { reset_editor_state(); }

  // Runs edit_file(name) with the keys scripted so far. True when the editing ended
  // (the file saved), false when the script ran out while the editor waited for a key.
  bool edit(const std::string& name = "t.txt") {
    try {
      edit_file(name);
      return true;
    } catch (const dos::KeysExhausted&) {
      return false;
    }
  }

  // Writes `contents` to `name`, then edits it with the keys scripted so far.
  bool edit_contents(const std::string& contents, const std::string& name = "t.txt") {
    dos::testing::write_file(name, contents);
    return edit(name);
  }

  // A file of `n` lines "1", "2", ... with CR LF.
  static std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + "\r\n";
    return s;
  }

  // Goes on with the keys scripted since; true when the editing ended (file saved).
  bool resume() {
    try {
      run_editing();
      return true;
    } catch (const dos::KeysExhausted&) {
      return false;
    }
  }

  // Puts `ch` into a screen cell directly, to see whether a later drawing covers it.
  void mark(int column, int row, char ch = '#') {
    con.console().screen().cells[row - 1][column - 1].ch = static_cast<std::uint8_t>(ch);
  }
  char at(int column, int row) const { return static_cast<char>(con.cell(column, row).ch); }

  // The list's links agree both ways and first_line has no prev.
  void expect_links_sound() const {
    ASSERT_NE(state.first_line, nullptr);
    EXPECT_EQ(state.first_line->prev, nullptr);
    for (const LineRecord* l = state.first_line; l->next != nullptr; l = l->next) {
      ASSERT_EQ(l->next->prev, l);
    }
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const LineRecord* l = state.first_line; l != nullptr; l = l->next) {
      out.push_back(l->str());
    }
    return out;
  }

  std::string file(const std::string& name = "t.txt") const {
    return dos::testing::read_file(name);
  }

  // The document in the file format, as a save writes it.
  std::string saved_form() const {
    std::string out;
    for (const LineRecord* l = state.first_line; l != nullptr; l = l->next) {
      out += l->str();
      out += l->next != nullptr ? "\r\n" : "\x1a";
    }
    return out;
  }

  // The names in the scratch directory.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Extended keys by scan code, ordinary keys by code.
  void ext(int scan, int times = 1) {
    for (int i = 0; i < times; ++i) con.extended(scan);
  }
  void key(int code, int times = 1) {
    for (int i = 0; i < times; ++i) con.key(code);
  }

  dos::testing::ScopedTempDir dir;
  dos::HeadlessConsole con;
};

}  // namespace editor::testing
