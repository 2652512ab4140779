#include "build_area.h"

#include <unistd.h>

#include <string>

#include "area_files.h"
#include "buffered_io.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_find.h"
#include "file_ops.h"
#include "list_reader.h"
#include "list_rewrite.h"
#include "list_scan.h"
#include "output.h"
#include "top_block.h"
#include "top_table.h"

namespace toplist {
namespace {

// One pass of the work over the list found. False when the list changed before it
// could be replaced: then only "FILES.TOP" is new.
bool build_once(const dos::FoundEntry& found, std::string_view line_prefix) {
  // `list` holds the opened list and the state it was read in; each pass reads its
  // lines through readers of its own, the second in the memory the first gave back.
  dos::BufferedReader list;
  list.open(found.host_path, found.name);
  TopTable table;
  ScanTotals totals;
  {
    ListReader lines(list);
    totals = scan_list(lines, table);
  }
  const std::string block =
      top_block(table, line_prefix, totals.total_files, totals.total_downloads, dos::get_date());
  write_top_file(block);

  ListTemp temp(list);
  dos::BufferedWriter out;
  out.start(temp.fd(), kTempName);
  out.write_back_early();  // replace() flushes it to the disk
  ListReader lines(list);
  rewrite_list(lines, out, totals.edits, [&out, &block] { out.write(block); });
  if (!out.flush()) return true;  // reported already: the list stays as it is
  return temp.replace(found, list);
}

[[noreturn]] void give_up_on_changing_list(const std::string& name) {
  dos::write_all(STDERR_FILENO, name + " changed during the run, " +
                                    std::to_string(kMaxStartsOver + 1) +
                                    " times: it is left as it stands.\n");
  dos::end_program(dos::kAccessDenied);
}

}  // namespace

void build_area(std::string_view line_prefix) {
  dos::FoundEntry found;
  if (!find_list(&found)) {
    refuse_pipe_as_list();
    out_line("FILES.BBS not found!");
    return;
  }
  const AreaLock lock(found.name);
  for (int start = 0;; ++start) {
    // Another run may have replaced the list while this one waited, or between tries.
    if (!find_list(&found)) {
      out_line("FILES.BBS not found!");
      return;
    }
    if (build_once(found, line_prefix)) return;
    if (start == kMaxStartsOver) give_up_on_changing_list(found.name);
  }
}

}  // namespace toplist
