/*
 * Works out how long the program image is from the executable's own header and treats every byte
 * behind it as help text. image_size does the parsing through a ReadAt callback, so it needs no
 * file of its own; appended_help_text supplies one that serves a cached file head and seeks for
 * the rest. That function goes through the executable twice, once to find the start offset and
 * once to read from there to the end. The raw printer and the line splitter both take their text
 * from it.
 */
#include "appended_help.h"

#include <algorithm>
#include <string>

#include "console.h"
#include "dos_env.h"
#include "dos_file.h"

namespace describe {
namespace {

// Little- or big-endian unsigned value of `n` bytes.
std::uint64_t get_uint(const unsigned char* p, std::size_t n, bool big_endian) {
  // Every step pushes the earlier bytes up by eight bits, so the most significant byte must come
  // first. Little-endian 34 12 is visited with k = 1, then 0: 0x12, then 0x1234.
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = big_endian ? i : n - 1 - i;
    v = (v << 8) | p[k];
  }
  return v;
}

// a + b * c, or nothing when it overflows 64 bits.
bool add_product(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t* out) {
  // Dividing instead of multiplying keeps the test itself from wrapping. A c of 0 skips it, as the
  // result is then just a.
  if (c != 0 && b > (UINT64_MAX - a) / c) return false;
  *out = a + b * c;
  return true;
}

std::uint64_t mz_image_size(const unsigned char* h) {
  const std::uint16_t last_page = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
  const std::uint16_t pages = static_cast<std::uint16_t>(h[4] | (h[5] << 8));
  // All of it in 16 bits, as the header's words are.
  if (last_page == 0) return static_cast<std::uint16_t>(pages * 512u);
  // For 2 pages with 100 bytes in the last: 1 * 512 + 100 = 612.
  return static_cast<std::uint16_t>((pages - 1u) * 512u + last_page);
}

// Nothing when the header cannot be read or does not add up.
bool elf_image_size(const ReadAt& read_at, const unsigned char* h, std::uint64_t file_size,
                    std::uint64_t* out) {
  const bool wide = h[4] == 2;
  const bool big = h[5] == 2;
  if ((h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2)) return false;
  const std::size_t word = wide ? 8 : 4;
  const std::uint64_t header_size = wide ? 64 : 52;
  // Field positions shift between the two classes because the address and offset fields grow from
  // 4 to 8 bytes.
  const std::uint64_t phoff = get_uint(h + (wide ? 32 : 28), word, big);
  const std::uint64_t shoff = get_uint(h + (wide ? 40 : 32), word, big);
  const std::uint64_t phentsize = get_uint(h + (wide ? 54 : 42), 2, big);
  std::uint64_t phnum = get_uint(h + (wide ? 56 : 44), 2, big);
  const std::uint64_t shentsize = get_uint(h + (wide ? 58 : 46), 2, big);
  std::uint64_t shnum = get_uint(h + (wide ? 60 : 48), 2, big);

  // Extended numbering: the real counts stand in section header 0.
  if (shoff != 0 && (shnum == 0 || phnum == 0xffff)) {
    unsigned char s0[64] = {};
    const std::size_t s0_size = wide ? 64 : 40;
    if (shentsize < s0_size || !read_at(shoff, s0, s0_size)) return false;
    // Section header 0 keeps the section count in sh_size and the program header count in sh_info.
    if (shnum == 0) shnum = get_uint(s0 + (wide ? 32 : 20), word, big);
    if (phnum == 0xffff) phnum = get_uint(s0 + (wide ? 44 : 28), 4, big);
  }

  std::uint64_t end = header_size;
  std::uint64_t table_end = 0;
  if (shoff != 0 && shnum != 0) {
    if (!add_product(shoff, shnum, shentsize, &table_end)) return false;
    end = std::max(end, table_end);
  }
  if (phoff != 0 && phnum != 0) {
    if (!add_product(phoff, phnum, phentsize, &table_end)) return false;
    // A table that does not fit in the file is not read entry by entry.
    if (table_end > file_size) return false;
    end = std::max(end, table_end);
    const std::size_t entry = wide ? 56 : 32;
    // Each entry now takes at least 32 or 56 bytes of a table known to fit in the file, which
    // bounds the loop even for a huge count from section header 0.
    if (phentsize < entry) return false;
    for (std::uint64_t i = 0; i < phnum; ++i) {
      unsigned char ph[56] = {};
      if (!read_at(phoff + i * phentsize, ph, entry)) return false;
      const std::uint64_t offset = get_uint(ph + (wide ? 8 : 4), word, big);
      const std::uint64_t filesz = get_uint(ph + (wide ? 32 : 16), word, big);
      std::uint64_t seg_end = 0;
      // The factor 1 turns this into a checked addition. A segment ending past the file is not
      // rejected here; image_size cuts the result down.
      if (!add_product(offset, filesz, 1, &seg_end)) return false;
      end = std::max(end, seg_end);
    }
  }
  *out = end;
  return true;
}

}  // namespace

std::uint64_t image_size(const ReadAt& read_at, std::uint64_t file_size) {
  unsigned char h[64] = {};
  std::uint64_t size = file_size;
  if (file_size >= 52 && read_at(0, h, std::min<std::uint64_t>(file_size, 64)) && h[0] == 0x7f &&
      h[1] == 'E' && h[2] == 'L' && h[3] == 'F') {
    if (!elf_image_size(read_at, h, file_size, &size)) size = file_size;
  } else if (file_size >= 6 && read_at(0, h, 6) && h[0] == 'M' && h[1] == 'Z') {
    size = mz_image_size(h);
  }
  // Keeps the start within the file, so file_size - start in appended_help_text cannot wrap.
  return std::min(size, file_size);
}

std::string appended_help_text() {
  const std::string own_path = dos::param_str(0);
  std::uint64_t start = 0;
  std::uint64_t file_size = 0;
  {
    dos::RecordFile exe;
    exe.open_read(own_path, 1);
    file_size = exe.size();
    // The headers all stand near the start: read that once, seek only beyond it.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file_size, 64 * 1024)), '\0');
    for (char& c : head) exe.read(&c);
    const ReadAt read_at = [&exe, &head, file_size](std::uint64_t offset, unsigned char* out,
                                                    std::size_t n) {
      // Refusing the range here makes a header with wild offsets count as "no help block" instead
      // of ending in a fatal read. The subtraction avoids overflow in offset + n, which the next
      // test relies on.
      if (offset > file_size || n > file_size - offset) return false;
      if (offset + n <= head.size()) {
        std::copy_n(head.data() + offset, n, out);
        return true;
      }
      exe.seek(offset);
      for (std::size_t i = 0; i < n; ++i) exe.read(out + i);
      return true;
    };
    start = image_size(read_at, file_size);
    exe.close();
  }

  dos::RecordFile exe;
  exe.open_read(own_path, 1);
  exe.seek(start);
  std::string text(static_cast<std::size_t>(file_size - start), '\0');
  for (char& c : text) exe.read(&c);
  exe.close();
  return text;
}

void print_appended_help() {
  // Byte by byte, as the console takes control characters (CR, LF) one at a time.
  for (char c : appended_help_text()) dos::write_text(std::string(1, c));
}

std::vector<std::string> appended_help_lines() {
  std::vector<std::string> lines;
  std::string text = appended_help_text();
  if (const std::size_t eof = text.find('\x1a'); eof != std::string::npos) text.resize(eof);
  std::size_t start = 0;
  // A line end closing the text adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void print_appended_help_lines() {
  for (const std::string& line : appended_help_lines()) dos::write_line(line);
}

}  // namespace describe
