// Console speed: the headless screen logic, and the terminal backend on a pty with
// the bytes it sends for a full repaint against a one-cell change.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "console.h"
#include "headless_console.h"
#include "terminal_console.h"

namespace {

std::string screen_row(int row, int round) {
  std::string text(dos::kScreenColumns, ' ');
  for (int c = 0; c < dos::kScreenColumns; ++c)
    text[c] = static_cast<char>(0x20 + (row * 7 + c + round) % 200);
  return text;
}

// Draws the whole screen with text that differs from the previous round.
void draw_full(dos::Console& con, int round) {
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    con.goto_xy(1, row);
    con.text_colour((row + round) % 16);
    con.text_background((row + round) % 8);
    std::string text = screen_row(row, round);
    if (row == dos::kScreenRows) text.pop_back();  // no scroll at the last cell
    con.write_text(text);
  }
}

void BM_HeadlessFullRedraw(benchmark::State& state) {
  dos::HeadlessConsole hc;
  int round = 0;
  for (auto _ : state) {
    draw_full(hc.console(), ++round);
    hc.console().delay(0);
    benchmark::DoNotOptimize(hc.screen().cells[12][40]);
  }
  state.SetItemsProcessed(state.iterations() * dos::kScreenColumns * dos::kScreenRows);
}
BENCHMARK(BM_HeadlessFullRedraw);

void BM_HeadlessOneCell(benchmark::State& state) {
  dos::HeadlessConsole hc;
  draw_full(hc.console(), 0);
  int round = 0;
  for (auto _ : state) {
    hc.console().goto_xy(40, 12);
    hc.console().write_text(std::string(1, static_cast<char>('a' + (++round % 26))));
    hc.console().delay(0);
    benchmark::DoNotOptimize(hc.screen().cells[11][39]);
  }
}
BENCHMARK(BM_HeadlessOneCell);

// A pty whose master side is drained (and counted) by a thread.
class CountingPty {
 public:
  CountingPty() {
    struct winsize size = {25, 80, 0, 0};
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, &size) != 0) std::abort();
    name_ = name;
    reader_ = std::thread([this] {
      char buf[65536];
      while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) bytes_ += n;
      }
    });
  }
  ~CountingPty() {
    stop_ = true;
    reader_.join();
    ::close(master_);
    ::close(slave_);
  }
  const char* name() const { return name_.c_str(); }
  // The bytes counted once the terminal side has gone quiet.
  long long settled_bytes() {
    long long last = -1;
    while (last != bytes_) {
      last = bytes_;
      ::usleep(30000);
    }
    return last;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::thread reader_;
};

struct TerminalFixture {
  CountingPty pty;
  std::unique_ptr<dos::Console> con;
  TerminalFixture() {
    ::setenv("TERM", "xterm-256color", 1);
    dos::TerminalOptions options;
    options.device = pty.name();
    dos::configure_terminal(options);
    con = std::make_unique<dos::Console>(dos::make_terminal_backend());
    draw_full(*con, 0);
    con->delay(0);
  }
};

void BM_TerminalFullRepaint(benchmark::State& state) {
  TerminalFixture t;
  long long before = t.pty.settled_bytes();
  int round = 0;
  for (auto _ : state) {
    draw_full(*t.con, ++round);
    t.con->delay(0);
  }
  long long sent = t.pty.settled_bytes() - before;
  state.counters["bytes_per_repaint"] =
      benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TerminalFullRepaint)->Unit(benchmark::kMicrosecond);

// Typing one character on a full screen: the cell, the cursor moving on.
void BM_TerminalOneCell(benchmark::State& state) {
  TerminalFixture t;
  long long before = t.pty.settled_bytes();
  int round = 0;
  for (auto _ : state) {
    t.con->goto_xy(40, 12);
    t.con->write_text(std::string(1, static_cast<char>('a' + (++round % 26))));
    t.con->delay(0);
  }
  long long sent = t.pty.settled_bytes() - before;
  state.counters["bytes_per_change"] =
      benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TerminalOneCell)->Unit(benchmark::kMicrosecond);

}  // namespace
