#include "dispatch.h"

#include <sys/stat.h>

#include "cdr_reader.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_find.h"
#include "dos_path.h"
#include "file_ops.h"
#include "linux_options.h"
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

bool is_host_path(const std::string& first_param) {
  return first_param.size() > 1 && first_param[0] == '/' &&
         first_param.find('/', 1) != std::string::npos;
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
  // On Linux "/" also begins an absolute path. A DOS option ("/?", "/H") holds no
  // second "/", so one that does is a path, named file or not; a missing one is then
  // reported as the open would report it. A single-part absolute path ("/x") is a
  // path only when it names an existing file, and one holding "*" or "?" never is:
  // the probe would match them, so "/?" must not find a one-letter file in /.
  const bool host_path = is_host_path(file_name);
  if (host_path) {
    const std::string host = dos::to_host_path(file_name).path;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
      dos::fatal_error(dos::not_found_code(host), "open " + file_name);
  }
  const bool absolute_file = !file_name.empty() && file_name[0] == '/' &&
                             file_name.find_first_of("*?") == std::string::npos &&
                             dos::file_exists(file_name);
  // After "--" the first parameter is the file, whatever it begins with.
  if (is_usage_request(file_name) && !host_path && !absolute_file && !dos::is_operand(1))
    show_usage();
  const std::string typed = file_name;
  file_name = dos::ascii_upper(file_name);
  // A failure at the upper-cased name is explained under the name the user wrote.
  dos::set_typed_name(file_name, typed);
  const std::string ext = dos::split_path(file_name).ext;
  std::string desc_name = dos::param_str(2);
  if (desc_name.empty()) desc_name = kDefaultDescription;
  if (Reader reader = reader_for_extension(ext)) reader(file_name, desc_name);
  return 0;
}

}  // namespace describe
