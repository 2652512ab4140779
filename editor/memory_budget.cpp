#include "memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_ops.h"

namespace editor {

namespace {

// The start of a small system file (/proc, /sys), or "" when it cannot be read.
std::string small_file(const char* path) {
  dos::FileResult in = dos::open_input(path);
  if (!in.ok()) return {};
  char buffer[4096];
  std::string text;
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 16 * 1024) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(in.fd);
  return text;
}

// The number behind `key` in /proc/meminfo's form ("MemAvailable:   123 kB"), in bytes.
std::uint64_t meminfo_bytes(const std::string& text, const char* key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10) * 1024;
}

// A file holding one number ("max" or a huge value for none), or 0.
std::uint64_t number_in(const char* path) {
  const std::string text = small_file(path);
  if (text.empty() || text.compare(0, 3, "max") == 0) return 0;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// The room left in the memory control group the process sees at the mount's root (a
// container's own), version 2 or 1; 0 when there is no limit.
std::uint64_t group_room() {
  constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 60;
  struct Files {
    const char* limit;
    const char* usage;
  };
  for (const Files& f : {Files{"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
                         Files{"/sys/fs/cgroup/memory/memory.limit_in_bytes",
                               "/sys/fs/cgroup/memory/memory.usage_in_bytes"}}) {
    const std::uint64_t limit = number_in(f.limit);
    if (limit == 0 || limit >= kNoLimit) continue;
    const std::uint64_t usage = number_in(f.usage);
    return limit > usage ? limit - usage : 1;
  }
  return 0;
}

std::uint64_t soft_limit(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

}  // namespace

std::size_t line_limit_for(const MemoryFigures& figures, std::size_t record_size) {
  std::uint64_t room = 0;
  for (std::uint64_t figure :
       {figures.available, figures.address_limit, figures.data_limit, figures.group_room}) {
    if (figure != 0 && (room == 0 || figure < room)) room = figure;
  }
  if (room == 0 || record_size == 0) return kMostLineRecords;
  const std::uint64_t records = room / 2 / record_size;
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(records, kLeastLineRecords, kMostLineRecords));
}

MemoryFigures measured_memory() {
  MemoryFigures figures;
  figures.available = meminfo_bytes(small_file("/proc/meminfo"), "MemAvailable:");
  if (figures.available == 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) figures.available = std::uint64_t(pages) * std::uint64_t(page);
  }
  figures.address_limit = soft_limit(RLIMIT_AS);
  figures.data_limit = soft_limit(RLIMIT_DATA);
  figures.group_room = group_room();
  return figures;
}

std::size_t default_line_limit(std::size_t record_size) {
  return line_limit_for(measured_memory(), record_size);
}

}  // namespace editor
