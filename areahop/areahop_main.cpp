#include "areahop_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "area_change.h"
#include "area_config.h"
#include "area_help.h"
#include "area_map.h"
#include "area_style.h"
#include "chooser.h"
#include "console.h"
#include "dos_env.h"
#include "dos_error.h"
#include "file_ops.h"
#include "linux_options.h"
#include "shown_text.h"
#include "terminal_console.h"

namespace areahop {

namespace {

// The hand-over file is named by the caller's shell, so its name is taken as the host
// gave it, never cut.
std::string cd_file_name() {
  const char* value = std::getenv("AREAHOP_CD_FILE");
  return value != nullptr ? std::string(value) : std::string();
}

// While the command interpreter runs, standard output is pointed at standard error when
// the directory itself is to go to standard output: the interpreter's messages belong on
// the screen, and in `cd "$(areahop ...)"` they would otherwise become part of the path.
class StdoutAside {
 public:
  explicit StdoutAside(bool active) {
    if (!active) return;
    std::fflush(stdout);
    // Kept out of the children, so none holds the caller's pipe open.
    saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
  }
  ~StdoutAside() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutAside(const StdoutAside&) = delete;
  StdoutAside& operator=(const StdoutAside&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

void write_cd_file(const std::string& path, const std::string& line) {
  // The name comes from the caller's environment and goes into the report as text.
  const std::string shown = dos::shown_text(path);
  // The name is the user's: a device or an open descriptor it leads to (/dev/stdout)
  // is written through; where no ordinary file stood, the new one is the user's alone.
  dos::ReplaceOptions options;
  options.policy = dos::ReplacePolicy::kUserNamed;
  options.private_new_file = true;
  dos::Replacement out;
  const dos::ReplaceResult begun = out.begin(path, options);
  if (!begun.ok()) dos::fatal_error(begun.error, "open " + shown);
  if (!dos::write_all(out.fd(), line + "\n")) {
    const int err = errno;
    out.abandon();
    dos::fatal_error(dos::dos_code_from_errno(err, dos::kWriteError), "write " + shown);
  }
  const dos::ReplaceResult committed = out.commit();
  if (!committed.ok()) dos::fatal_error(committed.error, "close " + shown);
}

int areahop_main() {
  const std::string cd_file = cd_file_name();
  // The help text is plain lines below the prompt. Without a hand-over file the
  // directory goes to standard output, which is then no place to draw on.
  // Without parameters, or with a DOS help form ("/?", "-h") for the configuration.
  const bool help = dos::param_count() == 0 || dos::is_help_form(1);
  dos::configure_terminal(
      {.alternate_screen = !help, .tty_only = cd_file.empty(), .line_output = help});

  if (help) show_area_help();

  MapTable map;
  read_map(dos::param_str(2), map);
  AreaTable areas;
  read_areas(dos::param_str(1), areas);

  if (areas.empty()) {
    // Nothing to choose from: the chooser would end at once without a word.
    const std::string message =
        "areahop: no file area with a directory in " + dos::shown_text(dos::param_str(1)) + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    return 0;
  }

  dos::ChooserStyle style = area_style();
  // Space shows the directory as read, before any remapping.
  style.detail_text = [&areas](int k) {
    return areas[static_cast<std::size_t>(k - 1)].area_directory;
  };
  const auto chosen = dos::choose_item(style, static_cast<int>(areas.size()), [&areas](int k) {
    return areas[static_cast<std::size_t>(k - 1)].area_name;
  });
  if (!chosen) return 0;

  std::string directory;
  {
    const StdoutAside aside(cd_file.empty());
    directory = change_to_area(areas, map, *chosen);
  }
  const Destination dest = resolve_directory(directory);
  if (dest.reachable && !cd_file.empty()) write_cd_file(cd_file, dest.host_dir);

  // Messages and the directory on standard output come after the terminal is back.
  dos::shutdown_console();
  if (!dest.reachable) {
    const std::string message = "areahop: " + dest.problem + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
  } else if (cd_file.empty()) {
    const std::string line = dest.host_dir + "\n";
    std::fflush(stdout);
    if (!dos::write_all(STDOUT_FILENO, line)) {
      dos::fatal_error(dos::dos_code_from_errno(errno, dos::kWriteError), "write standard output");
    }
  }
  return 0;
}

}  // namespace areahop
