// The terminal backend on a pty: what it sends and how it reads keys.
#include "terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "dos_error.h"

namespace dos {
namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize size = {25, 80, 0, 0};
    char name[256];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, &size), 0);
    const char* term = std::getenv("TERM");
    saved_term_ = term != nullptr ? term : "";
    ::setenv("TERM", "xterm-256color", 1);
    pty_name_ = name;  // the options keep a pointer: it outlives every backend made here
    TerminalOptions options;
    options.device = pty_name_.c_str();
    configure_terminal(options);
    console_ = std::make_unique<Console>(make_terminal_backend());
    console_->delay(0);
    drain();
  }
  void TearDown() override {
    console_.reset();
    drain();
    configure_terminal(TerminalOptions{});
    if (saved_term_.empty())
      ::unsetenv("TERM");
    else
      ::setenv("TERM", saved_term_.c_str(), 1);
    ::close(master_);
    ::close(slave_);
  }
  // Everything the terminal side was sent since the last call.
  std::string drain() {
    std::string out;
    char buf[65536];
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) break;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1, slave_ = -1;
  std::string pty_name_;
  std::string saved_term_;
  std::unique_ptr<Console> console_;
};

TEST_F(TerminalTest, OneCellChangeSendsOnlyThatCell) {
  for (int row = 1; row <= 25; ++row) {
    console_->goto_xy(1, row);
    console_->write_text(std::string(row == 25 ? 79 : 80, 'x'));
  }
  console_->delay(0);
  std::string full = drain();
  EXPECT_GT(full.size(), 1900u);

  console_->goto_xy(40, 12);
  console_->write_text("\x01");
  console_->delay(0);
  std::string one = drain();
  EXPECT_NE(one.find("\u263A"), std::string::npos);  // the glyph of character 1
  EXPECT_LT(one.size(), 40u) << one;
  EXPECT_EQ(one.find('x'), std::string::npos);

  console_->delay(0);  // nothing changed: nothing sent
  EXPECT_EQ(drain(), "");
}

TEST_F(TerminalTest, ColoursAndCursorStyle) {
  console_->text_colour(14);
  console_->text_background(1);
  console_->write_text("Y");
  console_->set_cursor_shape(0, 7);
  console_->delay(0);
  std::string out = drain();
  EXPECT_NE(out.find("\033[93m"), std::string::npos) << "bright yellow";
  EXPECT_NE(out.find("\033[44m"), std::string::npos) << "blue background";
  EXPECT_NE(out.find("\033[2 q"), std::string::npos) << "block cursor";
  console_->set_cursor_shape(6, 7);
  console_->delay(0);
  EXPECT_NE(drain().find("\033[4 q"), std::string::npos) << "underline cursor";
  console_->set_cursor_shape(32, 7);
  console_->delay(0);
  EXPECT_NE(drain().find("\033[?25l"), std::string::npos) << "hidden cursor";
  console_.reset();
  std::string at_exit = drain();
  // xterm-256color's Se, the terminal's default style, after leaving the alternate
  // screen; the cursor shown.
  std::size_t left = at_exit.find("\033[?1049l");
  ASSERT_NE(left, std::string::npos) << "alternate screen left";
  EXPECT_NE(at_exit.find("\033[2 q", left), std::string::npos) << "cursor style reset";
  EXPECT_NE(at_exit.find("\033[?25h"), std::string::npos) << "cursor shown";
  EXPECT_EQ(at_exit.find("\033[2J"), std::string::npos) << "nothing cleared";
}

// Standard output put on `fd` for the life of the object, as a child's output would go.
class StdoutOn {
 public:
  explicit StdoutOn(int fd) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutOn() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST_F(TerminalTest, TheNormalScreenIsClearedForAChildInTheColoursAsked) {
  struct Case {
    const char* term;
    std::uint8_t attr;
    std::string colours;  // after xterm's sgr0, before its clear
  } cases[] = {
      {"xterm-256color", 0x0F, "\033[97m\033[40m"},  // bright white on black
      {"xterm-256color", 0x1E, "\033[93m\033[44m"},  // yellow on blue
      {"xterm-256color", 0x07, "\033[37m\033[40m"},
      {"xterm-256color", 0x8F, "\033[5m\033[97m\033[40m"},  // blinking
      {"xterm", 0x0F, "\033[1m\033[37m\033[40m"},           // eight colours: bright is bold
  };
  for (const Case& c : cases) {
    console_.reset();
    ::setenv("TERM", c.term, 1);
    console_ = std::make_unique<Console>(make_terminal_backend());
    console_->write_text("menu");
    console_->suspend();
    drain();
    {
      StdoutOn on_pty(slave_);
      console_->backend().clear_normal_screen(c.attr);
      EXPECT_EQ(drain(), "\033(B\033[m" + c.colours + "\033[H\033[2J") << c.term << " " << +c.attr;
      console_->backend().plain_normal_screen();
      EXPECT_EQ(drain(), "\033(B\033[m") << c.term;
    }
  }
}

TEST_F(TerminalTest, NothingIsSentForAChildWhoseOutputIsNoTerminal) {
  console_->suspend();
  drain();
  char name[] = "/tmp/bbs_child_out_XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  {
    StdoutOn on_file(file);
    console_->backend().clear_normal_screen(0x0F);
    console_->backend().plain_normal_screen();
  }
  EXPECT_EQ(drain(), "");  // the console's own terminal is left alone too
  EXPECT_EQ(::lseek(file, 0, SEEK_END), 0);
  ::close(file);
  ::unlink(name);
}

TEST_F(TerminalTest, KeysArriveAsDosCodes) {
  type("a\x7f\x1b[5;5~\x1bx\x1b[A\x1bOP\r");
  const int expected[] = {'a', 8, 0, 132, 0, 45, 0, 72, 0, 59, 13};
  for (int key : expected) EXPECT_EQ(console_->read_key(), key);
  type("\x1b");
  EXPECT_EQ(console_->read_key(), 27);  // a lone Esc after its short wait
  type("\xe2\x95\x94\xc3\xa9");         // typed UTF-8 comes in as code page 437
  EXPECT_EQ(console_->read_key(), 0xC9);
  EXPECT_EQ(console_->read_key(), 0x82);
}

TEST_F(TerminalTest, CtrlCEndsWith255AfterCaretC) {
  console_->write_text("ab");
  // The pty is not this process's controlling terminal, so its ^C reaches no one:
  // the signal is raised directly.
  ::raise(SIGINT);
  try {
    console_->read_key();
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_NE(drain().find("ab^C"), std::string::npos);
}

}  // namespace
}  // namespace dos
