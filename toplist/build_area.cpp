#include "build_area.h"

#include <sys/stat.h>

#include <string>

#include "dos_env.h"
#include "dos_error.h"
#include "dos_find.h"
#include "dos_path.h"
#include "list_io.h"
#include "list_rewrite.h"
#include "list_scan.h"
#include "output.h"
#include "safe_replace.h"
#include "top_block.h"
#include "top_table.h"

namespace toplist {
namespace {

constexpr const char* kListName = "FILES.BBS";
constexpr const char* kTopName = "FILES.TOP";
constexpr const char* kTempName = "FILES.TMP";

// FILES.TOP holds sixteen short lines; a small buffer does.
constexpr std::size_t kTopBufferSize = 4096;

void write_block(ListWriter& top, const top_table& table, std::string_view line_prefix,
                 const scan_totals& totals) {
  for (int rank = 1; rank <= kTopSlots; ++rank) {
    top.write(line_prefix);
    top.write_line(table.at_rank(rank).line);
  }
  const dos::Date date = dos::get_date();
  top.write_line(block_statistic_heading());
  top.write_line(block_statistic(totals.total_files, totals.total_downloads, date));
  top.write_line(block_closing());
}

// True when `name` exists and is the file open as `fd`: the list under a second name,
// or a link to it. Creating such a file would empty the list itself.
bool is_open_file(int fd, const char* name) {
  struct stat opened;
  struct stat named;
  return fd >= 0 && ::fstat(fd, &opened) == 0 && ::stat(name, &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// FILES.TOP and FILES.TMP are written while the list is read: neither may be the list.
void refuse_list_as(const ListReader& list, const char* name) {
  if (is_open_file(list.fd(), name)) {
    dos::fatal_error(dos::kAccessDenied, std::string("create ") + name);
  }
}

void copy_block(ListWriter& temp) {
  ListReader top(kTopBufferSize);
  top.open(kTopName, kTopName);
  do {
    temp.write_line(top.read_line());
  } while (!top.at_eof());
  top.close();
}

}  // namespace

void build_area(std::string_view line_prefix) {
  dos::FoundEntry found;
  if (dos::find_first(kListName, dos::kAttrArchive, &found) != 0) {
    out_line("FILES.BBS not found!");
    return;
  }
  // The list keeps the name it was found under (files.bbs stays files.bbs).
  const std::string& list_path = found.host_path;
  const std::string& list_name = found.name;

  ListReader list;
  list.open(list_path, list_name);
  refuse_list_as(list, kTopName);
  ListWriter top;
  top.create(kTopName, kTopName);

  top_table table;
  top.write_line(block_title_top());
  top.write_line(block_title_text());
  top.write_line(block_title_bottom());
  const scan_totals totals = scan_list(list, table);
  write_block(top, table, line_prefix, totals);
  top.close();
  list.close();

  const ListReader::Identity scanned = list.identity();
  list.open(list_path, list_name);
  refuse_list_as(list, kTempName);
  ListWriter temp;
  temp.create(kTempName, kTempName, /*follow_links=*/false);
  // A list that changed since the scan goes through line by line from its start.
  const list_edits edits = list.identity() == scanned ? totals.edits : whole_list();
  rewrite_list(list, temp, edits, [&temp] { copy_block(temp); });
  temp.close();
  list.close();

  // A read-only list is not replaced (error 5); the complete FILES.TMP stays beside it.
  const std::string temp_path = dos::current_host_dir() + "/" + kTempName;
  const dos::ReplaceResult replaced = dos::commit_replacement(temp_path, list_path);
  if (replaced.error != 0) dos::fatal_error(replaced.error, "replace " + list_name);
}

}  // namespace toplist
