#include "dispatch.h"

#include "cdr_reader.h"
#include "dos_env.h"
#include "dos_find.h"
#include "dos_path.h"
#include "file_ops.h"
#include "module_readers.h"
#include "usage_screen.h"

namespace describe {
namespace {

struct DispatchRow {
  const char* ext;
  Reader reader;
};

// Compared in this order; the extension is upper-cased before the comparison.
constexpr DispatchRow kDispatchTable[] = {
    {".CDR", describe_cdr},
    {".MOD", describe_mod},
    {".XM", describe_xm},
    {".S3M", describe_s3m},
};

}  // namespace

bool is_usage_request(const std::string& first_param) {
  if (first_param.empty()) return true;
  const char c = first_param[0];
  return c == '-' || c == '/' || c == '?';
}

Reader reader_for_extension(const std::string& ext) {
  for (const DispatchRow& row : kDispatchTable) {
    if (ext == row.ext) return row.reader;
  }
  return nullptr;
}

int describe_main() {
  // Names are never cut: a cut path that is opened or created could reach another file.
  std::string file_name = dos::param_str(1);
  // On Linux "/" also begins an absolute path: one that names an existing file is that
  // file, not a usage request ("/?" or "/x" name none). The probe matches "*" and "?",
  // so a name holding them names no one file: "/?" must not find a one-letter file in /.
  const bool absolute_file = !file_name.empty() && file_name[0] == '/' &&
                             file_name.find_first_of("*?") == std::string::npos &&
                             dos::file_exists(file_name);
  if (is_usage_request(file_name) && !absolute_file) show_usage();
  file_name = dos::ascii_upper(file_name);
  const std::string ext = dos::split_path(file_name).ext;
  std::string desc_name = dos::param_str(2);
  if (desc_name.empty()) desc_name = kDefaultDescription;
  if (Reader reader = reader_for_extension(ext)) reader(file_name, desc_name);
  return 0;
}

}  // namespace describe
