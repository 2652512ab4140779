/*
 * Hands out records from chunks that grow from 256 to 65536 records, and links returned records
 * into a list kept inside the records themselves. allocate tries that list first, then the unused
 * end of the newest chunk, then a new chunk. Chunks go back to the heap only in the destructor.
 * Under AddressSanitizer free memory is poisoned apart from the links, so that a stray access is
 * reported.
 */
#include "line_pool.h"

#include <cstdlib>
#include <new>

#include "dos_error.h"

#if defined(__SANITIZE_ADDRESS__)
#define BBS_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse the call in the same
// condition.
#define BBS_POOL_ASAN 1
#endif
#endif

#ifdef BBS_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace dos {
namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kFirstChunk = 256;
constexpr std::size_t kLargestChunk = 64 * 1024;

std::size_t rounded(std::size_t size) {
  // A free record holds the link to the next one, so it must have room for a pointer. With an
  // alignment of 16, 90 bytes become 96.
  if (size < sizeof(void*)) size = sizeof(void*);
  return (size + kAlign - 1) / kAlign * kAlign;
}

}  // namespace

RecordPool::RecordPool(std::size_t record_size) : record_size_(rounded(record_size)) {
  if (const char* limit = std::getenv("BBS_POOL_LIMIT")) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(limit, &end, 10);
    // Text without digits, or with anything after them, is ignored and the limit stays 0.
    if (end != limit && *end == '\0') limit_ = static_cast<std::size_t>(n);
  }
}

RecordPool::~RecordPool() {
  // Chunk sizes are not stored but worked out again by the doubling rule of allocate, so the two
  // must change together.
  std::size_t records = kFirstChunk;
  for (char* chunk : chunks_) {
    POOL_UNPOISON(chunk, records * record_size_);
    delete[] chunk;
    if (records < kLargestChunk) records *= 2;
  }
}

void* RecordPool::allocate() {
  void* record = nullptr;
  if (limit_ == 0 || in_use_ < limit_) {
    if (free_list_ != nullptr) {
      record = free_list_;
      POOL_UNPOISON(record, sizeof(void*));
      free_list_ = *static_cast<void**>(record);
    } else {
      if (next_in_chunk_ == chunk_records_) {
        std::size_t records = chunk_records_ == 0              ? kFirstChunk
                              : chunk_records_ < kLargestChunk ? chunk_records_ * 2
                                                               : kLargestChunk;
        char* chunk = new (std::nothrow) char[records * record_size_];
        if (chunk != nullptr) {
          try {
            chunks_.push_back(chunk);
          } catch (const std::bad_alloc&) {
            // A chunk missing from chunks_ would never be freed by the destructor.
            delete[] chunk;
            chunk = nullptr;
          }
        }
        if (chunk != nullptr) {
          POOL_POISON(chunk, records * record_size_);
          chunk_records_ = records;
          next_in_chunk_ = 0;
        }
      }
      if (next_in_chunk_ < chunk_records_) {
        record = chunks_.back() + next_in_chunk_ * record_size_;
        ++next_in_chunk_;
      }
    }
  }
  if (record == nullptr) {
    if (fail_soft_) return nullptr;
    fatal_error(kHeapOverflow, "heap");
  }
  POOL_UNPOISON(record, record_size_);
  ++in_use_;
  return record;
}

void RecordPool::release(void* record) {
  if (record == nullptr) return;
  *static_cast<void**>(record) = free_list_;
  free_list_ = record;
  // The first bytes stay accessible, as they now hold the link that allocate reads.
  POOL_POISON(static_cast<char*>(record) + sizeof(void*), record_size_ - sizeof(void*));
  --in_use_;
}

void RecordPool::set_limit(std::size_t records) {
  limit_ = records;
}

void RecordPool::set_fail_soft(bool fail_soft) {
  fail_soft_ = fail_soft;
}

}  // namespace dos
