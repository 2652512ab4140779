// console_demo MODE [options]: exercises the terminal console for the end-to-end tests.
//
//   glyphs   all 256 characters in a 16x16 grid, then a row of every colour; a key ends
//   keys     shows every key code read, each followed by a blank; Ctrl-Q (17) ends
//   line     reads lines with read_line and shows them as "LINE <text>"; an empty line ends
//   chooser N [areahop]   the list chooser with N items in runpick's menu style (or
//            areahop's, with a detail line); prints "CHOSEN k" or "NONE"
//   child 'command'   runs the shell command as a child program after a key
//   crash    draws, waits for a key, then crashes (SIGSEGV)
//   print    writes a few lines (glyphs among them) and ends without reading a key
//   hangup   like keys, with a hangup handler that writes "HANDLER n" to the file in
//            CONSOLE_DEMO_HANGUP_FILE
// Options: --normal (normal screen), --tty (draw on /dev/tty), --block, --underline,
// --hidden (cursor shape).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "area_style.h"
#include "chooser.h"
#include "command.h"
#include "console.h"
#include "dos_error.h"
#include "menu_style.h"
#include "terminal_console.h"

namespace {

std::vector<std::string> g_args;

void on_hangup(int signal) {
  const char* file = std::getenv("CONSOLE_DEMO_HANGUP_FILE");
  if (file != nullptr) std::ofstream(file) << "HANDLER " << signal << "\n";
}

bool has_option(const std::string& name) {
  for (const auto& a : g_args)
    if (a == name) return true;
  return false;
}

int demo() {
  if (g_args.empty()) {
    std::cerr << "usage: console_demo glyphs|keys|line|chooser N|child CMD|crash|print|hangup "
                 "[options]\n";
    return 2;
  }
  dos::TerminalOptions options;
  options.alternate_screen = !has_option("--normal");
  options.tty_only = has_option("--tty");
  dos::configure_terminal(options);
  const std::string mode = g_args[0];

  if (has_option("--block")) dos::set_cursor_shape(0, 7);
  if (has_option("--underline")) dos::set_cursor_shape(6, 7);
  if (has_option("--hidden")) dos::set_cursor_shape(32, 7);

  if (mode == "glyphs") {
    dos::clear_screen();
    // The cells are set directly: write_text takes CR, LF, BS and BEL as controls.
    dos::ScreenState& screen = dos::console().screen();
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 16; ++col)
        screen.cells[row][col] = dos::Cell{static_cast<std::uint8_t>(row * 16 + col), 0x07};
    // Colour rows: foreground 0..15 on background 1, then background 0..7 under
    // foreground 15, then a blinking cell.
    dos::goto_xy(1, 18);
    for (int fg = 0; fg < 16; ++fg) {
      dos::text_colour(fg);
      dos::text_background(1);
      dos::write_text(std::string(1, static_cast<char>('A' + fg)));
    }
    dos::goto_xy(1, 19);
    for (int bg = 0; bg < 8; ++bg) {
      dos::text_colour(15);
      dos::text_background(bg);
      dos::write_text(std::string(1, static_cast<char>('0' + bg)));
    }
    dos::text_colour(14 + 16);
    dos::text_background(4);
    dos::write_text("B");
    dos::text_colour(7);
    dos::text_background(0);
    dos::goto_xy(1, 25);
    dos::write_text("BOTTOM ROW 25");
    dos::goto_xy(1, 21);
    dos::write_text("READY");
    dos::read_key();
    return 0;
  }
  if (mode == "keys" || mode == "hangup") {
    if (mode == "hangup") dos::set_hangup_handler(&on_hangup);
    dos::clear_screen();
    dos::write_line("READY");
    for (;;) {
      int key = dos::read_key();
      if (key == 17) break;
      dos::write_text(std::to_string(key) + " ");
    }
    dos::write_line("");
    dos::write_line("DONE");
    return 0;
  }
  if (mode == "line") {
    dos::clear_screen();
    dos::write_line("READY");
    for (;;) {
      std::string line = dos::read_line();
      if (line.empty()) break;
      dos::write_line("LINE " + line);
    }
    return 0;
  }
  if (mode == "chooser" && g_args.size() >= 2) {
    int count = std::stoi(g_args[1]);
    dos::ChooserStyle style = runpick::menu_style();
    if (g_args.size() >= 3 && g_args[2] == "areahop") {
      style = areahop::area_style();
      style.detail_text = [](int k) { return "C:\\AREA\\" + std::to_string(k); };
    }
    auto chosen = dos::choose_item(style, count, [](int k) { return "Item " + std::to_string(k); });
    dos::shutdown_console();
    if (chosen)
      std::cout << "CHOSEN " << *chosen << std::endl;
    else
      std::cout << "NONE" << std::endl;
    return 0;
  }
  if (mode == "child" && g_args.size() >= 2) {
    // Runs the shell command g_args[1] as a child between two key waits.
    dos::clear_screen();
    dos::write_line("READY");
    dos::read_key();
    dos::run_command("", "/C " + g_args[1]);
    dos::write_line("BACK");
    dos::read_key();
    return 0;
  }
  if (mode == "print") {
    dos::write_line("PRINTED LINE 1");
    dos::write_line("\xC9\xCD\xBB glyphs \x01\x03");
    dos::write_text("NO LINE END");
    return 0;
  }
  if (mode == "crash") {
    dos::clear_screen();
    dos::write_line("READY");
    dos::read_key();
    std::raise(SIGSEGV);
    return 0;
  }
  std::cerr << "console_demo: unknown mode\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
  return dos::run_main(&demo);
}
