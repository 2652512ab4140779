// A pool of fixed-size records whose size can be limited, so that an unmet request
// can be made to happen in tests. A request that cannot be met gives nullptr when the
// pool was told so (`set_fail_soft(true)`), otherwise it is fatal with code 203.
#pragma once

#include <cstddef>
#include <vector>

namespace dos {

class RecordPool {
 public:
  explicit RecordPool(std::size_t record_size);
  ~RecordPool();
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  void* allocate();
  void release(void* record);

  // At most `records` records in use at once (0: no limit but the heap's). The
  // environment variable BBS_POOL_LIMIT sets it for a whole program run.
  void set_limit(std::size_t records);
  void set_fail_soft(bool fail_soft);
  std::size_t in_use() const { return in_use_; }

 private:
  std::size_t record_size_;
  std::size_t limit_ = 0;
  std::size_t in_use_ = 0;
  bool fail_soft_ = false;
  std::vector<char*> chunks_;
  void* free_list_ = nullptr;
  std::size_t next_in_chunk_ = 0;
  std::size_t chunk_records_ = 0;
};

}  // namespace dos
