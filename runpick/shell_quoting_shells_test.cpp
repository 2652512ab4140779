// The quoting tracker against the shells that read a batch file as /bin/sh: dash,
// bash and bash --posix. Each menu line is expanded with hostile and plain names and
// the script is run by each shell: where the line is accepted the command gets the
// name's exact bytes, where the spot cannot be told for certain (or a command reads
// the text again) the value is refused, and nothing of a name ever runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command.h"
#include "macros.h"
#include "shell_quoting.h"
#include "test_support.h"

namespace runpick {
namespace {

using dos::testing::read_file;

// Runs `script` with `shell` (program and options) in the current directory.
void run_shell(const std::vector<std::string>& shell, const std::string& script) {
  std::vector<std::string> args = shell;
  args.push_back("-c");
  args.push_back(script);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The batch text for `lines`, or the refusal.
struct Written {
  std::string script;
  std::string refusal;
};
Written write_lines(const std::vector<std::string>& lines, const std::string& name) {
  ShellQuoting shell;
  Written w;
  for (const std::string& line : lines) {
    w.script += expand_command(line, make_macro_values(name), shell) + "\n";
    shell.feed('\n');
  }
  w.refusal = shell.refusal();
  return w;
}

const std::string kHostile[] = {
    "$(touch PWNED)",   "`touch PWNED`",    "x'\"$(touch PWNED)\"'",
    "a;touch PWNED",    "a\ntouch PWNED\n", "\\'$(touch PWNED)\\'",
    "EOT\ntouch PWNED", "}$(touch PWNED)",  "a[$(touch PWNED)]",
};
const std::string kPlain[] = {"readme.txt", "/srv/files/read-me_1.txt"};

struct Case {
  std::vector<std::string> lines;
  bool refused;          // for a name that is not plain
  const char* expected;  // accepted: what "got" holds, with @ for the name
};

const Case kCases[] = {
    // The spots that are followed for certain.
    {{"  printf '%s\\n' !.! > got"}, false, "@\n"},
    {{"  printf '%s\\n' \"!.!\" > got"}, false, "@   \n"},
    {{"  printf '%s\\n' $!.! > got"}, false, "$@\n"},
    {{"  printf '%s\\n' \"$(( 1 + 1 ))!.!\" > got"}, false, "2@   \n"},
    {{"  x=$((1+(2*3))); printf '%s\\n' \"$x\" !.! > got"}, false, "7\n@\n"},
    {{"  printf '%s\\n' \"${NOT_SET_X:-!.!}\" > got"}, false, "@   \n"},
    {{"  printf '%s\\n' ${NOT_SET_X-!.!} > got"}, false, "@\n"},
    {{"  printf '%s\\n' \\", "  !.! > got"}, false, "@\n"},
    {{"  cat > got <<EOT", "  !.!", "  EOT"}, false, "@   \n"},
    {{"  printf '%s\\n' !.! 2>&1 > got"}, false, "@\n"},
    // Arithmetic: bash and dash differ in what a value there is.
    {{"  echo $(( !.! )) > got"}, true, nullptr},
    {{"  (( x = !.! )); echo $x > got"}, true, nullptr},
    {{"  echo $[ !.! ] > got"}, true, nullptr},
    {{"  echo $((1+$(echo 2))) !.! > got"}, true, nullptr},
    // Here-documents whose end word or operator a backslash-newline splits.
    {{"  cat > got <<E\\", "  OT", "  !.!", "  EOT"}, true, nullptr},
    {{"  cat > got <\\", "  <EOT", "  !.!", "  EOT"}, true, nullptr},
    {{"  cat > got <<\\", "  EOT", "  !.!", "  EOT"}, true, nullptr},
    {{"  cat > got <<\"E\\", "  OT\"", "  !.!", "  EOT"}, true, nullptr},
    // A backslash-newline inside "$" syntax.
    {{"  echo \"$\\", "  {x:-\"!.!\"}\" > got"}, true, nullptr},
    {{"  echo $\\", "  (echo !.!) > got"}, true, nullptr},
    {{"  echo ${x:-a\\", "  b} !.! > got"}, true, nullptr},
    // Patterns and names of ${...}, where quotes differ.
    {{"  x=abc; echo \"${x#'!.!'}\" > got"}, true, nullptr},
    {{"  x=abc; echo ${x%!.!} > got"}, true, nullptr},
    {{"  x=abc; echo \"${x/!.!/y}\" > got"}, true, nullptr},
    // bash's own quoting.
    {{"  echo $'!.!' > got"}, true, nullptr},
    {{"  echo $'a' !.! > got"}, true, nullptr},
    {{"  echo \"${x:-$'a'}\" !.! > got"}, true, nullptr},
    // bash's arrays: after a syntax error in one bash reads on at the next line.
    {{"  x=(&& ;;} !.!"}, true, nullptr},
    {{"  x=( a ); echo !.! > got"}, true, nullptr},
    // bash expands the target of ">&" twice.
    {{"  echo x >&!.!"}, true, nullptr},
    {{"  echo x 1>& \"!.!\""}, true, nullptr},
    {{"  echo x >&\"$(printf '%s' !.!)\""}, true, nullptr},
    // bash evaluates these as arithmetic, array subscripts and all.
    {{"  [[ !.! -eq 1 ]]"}, true, nullptr},
    {{"  declare -i x=!.!"}, true, nullptr},
    {{"  x[!.!]=1"}, true, nullptr},
    {{"  printf -v !.! x"}, true, nullptr},
    {{"  test -v !.!"}, true, nullptr},
    {{"  echo x | read !.!"}, true, nullptr},
    {{"  let !.!"}, true, nullptr},
    {{"  PS4=!.!; set -x; : > got"}, true, nullptr},
    // Commands that read the text again as shell code.
    {{"  sh -c \"echo !.!\" > got"}, true, nullptr},
    {{"  sh -c 'echo !.!' > got"}, true, nullptr},
    {{"  eval \"echo !.!\" > got"}, true, nullptr},
    {{"  eval echo !.! > got"}, true, nullptr},
    {{"  echo !.! | sh > got"}, true, nullptr},
    {{"  bash -c \"echo !.!\" > got"}, true, nullptr},
    {{"  /bin/dash -c \"echo !.!\" > got"}, true, nullptr},
    {{"  find . -name x -exec sh -c 'echo !.!' \\; > got"}, true, nullptr},
    {{"  echo !.! | xargs echo > got"}, true, nullptr},
    {{"  trap 'echo !.!' EXIT"}, true, nullptr},
    {{"  printf 'echo %s\\n' !.! > x.sh", "  . ./x.sh > got"}, true, nullptr},
    {{"  sh > got <<EOT", "  echo !.!", "  EOT"}, true, nullptr},
};

const std::vector<std::string> kShells[] = {{"dash"}, {"bash"}, {"bash", "--posix"}};

std::string with_name(const char* expected, const std::string& name) {
  std::string out;
  for (const char* p = expected; *p != '\0'; ++p) {
    if (*p == '@') {
      out += name;
    } else {
      out += *p;
    }
  }
  return out;
}

TEST(ShellQuotingShellsTest, EachLineIsRefusedOrGivesTheBytesUnderEveryShell) {
  dos::testing::ScopedTempDir dir;
  for (const Case& c : kCases) {
    for (const std::string& name : kHostile) {
      const Written w = write_lines(c.lines, name);
      EXPECT_EQ(!w.refusal.empty(), c.refused)
          << c.lines.front() << " [" << name << "] " << w.refusal << "\n"
          << w.script;
      if (!w.refusal.empty()) continue;
      for (const auto& shell : kShells) {
        run_shell(shell, w.script);
        EXPECT_NE(::access("PWNED", F_OK), 0) << shell.back() << ": " << w.script;
        if (c.expected != nullptr) {
          EXPECT_EQ(::access("got", F_OK) == 0 ? read_file("got") : "(none)",
                    with_name(c.expected, name))
              << shell.back() << ": " << w.script;
        }
        ::unlink("PWNED");
        ::unlink("got");
      }
    }
    for (const std::string& name : kPlain) {
      // Plain names are written as they are, wherever they stand.
      const Written w = write_lines(c.lines, name);
      EXPECT_EQ(w.refusal, "") << c.lines.front();
      // After a "$" a plain name is a parameter's name, as on DOS it was text.
      if (c.expected == nullptr || std::string(c.expected).find("$@") != std::string::npos)
        continue;
      for (const auto& shell : kShells) {
        run_shell(shell, w.script);
        EXPECT_EQ(::access("got", F_OK) == 0 ? read_file("got") : "(none)",
                  with_name(c.expected, name))
            << shell.back() << ": " << w.script;
        ::unlink("got");
      }
    }
  }
}

TEST(ShellQuotingShellsTest, TheRefusalNamesTheMacroAndTheReason) {
  struct Refusal {
    std::vector<std::string> lines;
    const char* text;
  } cases[] = {
      {{"  echo $(( !.! ))"}, "cannot quote !.! safely here: inside arithmetic"},
      {{"  sh -c \"echo !.x\""},
       "cannot quote ! safely here: \"sh\" reads text again as shell code"},
      {{"  echo !.!; eval x"},
       "cannot quote !.! safely here: \"eval\" reads text again as shell code"},
      {{"  echo $'a'", "  echo !.!"}, "cannot quote !.! safely here: the script is not followed"},
  };
  for (const Refusal& r : cases) {
    const std::string got = write_lines(r.lines, "a b.txt").refusal;
    EXPECT_EQ(got.substr(0, std::string(r.text).size()), r.text) << got;
  }
}

}  // namespace
}  // namespace runpick
