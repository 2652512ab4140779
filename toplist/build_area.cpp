#include "build_area.h"

#include <sys/stat.h>

#include <memory>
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
bool build_once(const ListPlace& place, std::string_view line_prefix) {
  // `list` holds the opened list and the state it was read in; each pass reads its
  // lines through readers of its own, the second in the memory the first gave back.
  dos::InputFile list;
  list.open(place.path, place.found.name);
  TopTable table;
  ScanTotals totals;
  {
    ListReader lines(list);
    totals = scan_list(lines, table);
  }
  const std::string block =
      top_block(table, line_prefix, totals.total_files, totals.total_downloads, dos::get_date());
  const std::string top_name = write_top_file(block);
  if (top_name != kTopName) {
    err_line(std::string(kTopName) + " is another user's: the new block is in " + top_name + ".");
  }

  ListTemp temp(place, list);
  dos::BufferedWriter out;
  out.start(temp.fd(), temp.name());
  out.write_back_early();  // replace() flushes it to the disk
  ListReader lines(list);
  rewrite_list(lines, out, totals.edits, [&out, &block] { out.write(block); });
  if (!out.flush()) return true;  // reported already: the list stays as it is
  return temp.replace(place, list);
}

// The locks of the directories a run works in: the area's own, and the list's where a
// link leads elsewhere. Taken in the order of the directories' identities, so that two
// runs that need the same two never hold one each.
class PlaceLocks {
 public:
  PlaceLocks(const ListPlace& place, int wait_ms) {
    std::string dirs[2] = {".", place.dir};
    struct stat st[2];
    const bool both = ::stat(dirs[0].c_str(), &st[0]) == 0 &&
                      ::stat(dirs[1].c_str(), &st[1]) == 0 &&
                      (st[0].st_dev != st[1].st_dev || st[0].st_ino != st[1].st_ino);
    if (both && (st[1].st_dev < st[0].st_dev ||
                 (st[1].st_dev == st[0].st_dev && st[1].st_ino < st[0].st_ino))) {
      std::swap(dirs[0], dirs[1]);
    }
    first_ = std::make_unique<AreaLock>(dirs[0], wait_ms);
    if (both && first_->taken()) second_ = std::make_unique<AreaLock>(dirs[1], wait_ms);
  }
  bool taken() const { return first_->taken() && (second_ == nullptr || second_->taken()); }

 private:
  std::unique_ptr<AreaLock> first_;
  std::unique_ptr<AreaLock> second_;
};

std::string in_area(std::string_view area) {
  return area.empty() ? std::string() : " in " + std::string(area);
}

}  // namespace

AreaResult build_area(std::string_view line_prefix, std::string_view area) {
  const int wait_ms = lock_wait_ms();
  for (int start = 0;; ++start) {
    dos::FoundEntry found;
    if (!find_list(&found)) {
      if (start == 0) refuse_pipe_as_list();
      out_line("FILES.BBS not found!");
      return AreaResult::kDone;
    }
    ListPlace place;
    if (!place_list(found, &place)) {
      err_line(found.name + in_area(area) +
               " is a link this user may not follow (another user's, in a shared directory):"
               " it is left as it stands.");
      return AreaResult::kSkipped;
    }
    const PlaceLocks locks(place, wait_ms);
    if (!locks.taken()) {
      err_line("Another run works in " +
               (area.empty() ? std::string("this directory") : std::string(area)) + ": " +
               found.name + " is left as it stands.");
      return AreaResult::kSkipped;
    }
    // Another run may have replaced the list, or another link may stand at its name,
    // while this one waited: only the place found under the locks is worked on.
    ListPlace now;
    const bool same = find_list(&now.found) && place_list(now.found, &now) && now.same_as(place);
    if (same && build_once(place, line_prefix)) return AreaResult::kDone;
    if (start == kMaxStartsOver) {
      err_line(found.name + in_area(area) + " changed during the run, " +
               std::to_string(kMaxStartsOver + 1) + " times: it is left as it stands.");
      return AreaResult::kSkipped;
    }
  }
}

}  // namespace toplist
