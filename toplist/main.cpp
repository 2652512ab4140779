// toplist: the top-ten block of a BBS file list.
#include <string>
#include <vector>

#include "dos_env.h"
#include "dos_error.h"
#include "linux_options.h"
#include "toplist_main.h"

// The command line is looked at first, and the ranking starts only when that step leaves the
// program to go on. Either way the result becomes the exit status.
int main(int argc, char** argv) {
  const dos::LinuxOptions options{
      "toplist", toplist::kToplistVersion, "toplist [/?] [/T[c]] [@DIRECTORY-LIST]", [] {
        // One string is one line of the help, without its line end. The line on -h, -? and /? is
        // made of two adjacent literals that the compiler joins; a comma between them would split
        // it in two. Exit statuses are spelled out here by hand, so a change to them in the code
        // needs a change here.
        return std::vector<std::string>{
            "Usage: toplist [/T | /Tc]",
            "       toplist @DIRECTORY-LIST",
            "       toplist @          (the directory list from standard input)",
            "       toplist -- @DIRECTORY-LIST",
            "       toplist -h | -? | /? | /H",
            "       toplist --help | --version",
            "",
            "Ranks FILES.BBS in the current directory by its download counters and",
            "writes the top-ten block with the area statistic into FILES.TOP and into",
            "the list itself. Only the first parameter is read:",
            "",
            "  /T          the ranked lines begin with a blank",
            "  /Tc         the ranked lines begin with a blank, c and a blank",
            "  @LIST       every directory named in LIST, one a line (D:\\FILES\\UTIL",
            "              or /srv/bbs/util); lines of another form are skipped",
            "  -h, -?, /?  the help screen (status 8); \"-\", \"/\" or \"?\" with \"?\", \"H\", "
            "\"h\"",
            "  --          ends the options: the parameter after it is no option",
            "  --help      this text",
            "  --version   the version",
            "",
            "Exit status: 0 after a run (also when FILES.BBS or a directory is missing),",
            "5 when an area was skipped (locked, changing, or a link not to be followed;",
            "the other areas are done), 8 after the help screen, 255 after Ctrl-C,",
            "N after \"Runtime error N at PLACE.\".",
        };
      }};
  // Zero ends the program as well, as a finished run with success; only a negative value means
  // that there is still work to do.
  if (int status = dos::start_program(argc, argv, options); status >= 0) return status;
  return dos::run_main(toplist::toplist_main);
}
