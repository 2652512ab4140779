#include "cdr_reader.h"

#include "description_file.h"
#include "dos_file.h"

namespace describe {
namespace {

// Bytes before the first text: the signature and 38 bytes that are skipped.
constexpr int kHeadBytes = 42;

unsigned char read_byte(dos::RecordFile& in) {
  unsigned char b = 0;
  in.read(&b);
  return b;
}

// Copies bytes up to the next NUL, which is read but not written.
void copy_text(dos::RecordFile& in, DescriptionFile& out) {
  for (;;) {
    const unsigned char b = read_byte(in);
    if (b == 0) break;
    out.write_byte(static_cast<char>(b));
  }
}

}  // namespace

void describe_cdr(std::string file_name, std::string desc_name) {
  dos::RecordFile in;
  in.open_read(file_name, 1);
  std::string signature;
  for (int i = 0; i < kHeadBytes; ++i) {
    const unsigned char b = read_byte(in);
    if (i < 4) signature.push_back(static_cast<char>(b));
  }

  DescriptionFile out;
  out.create(desc_name, in.host_path());
  if (signature != "RIFF") {
    out.write("[00] CDR - neidentifikovany format\r\n");
  } else {
    out.write("[00] CDR: ");
    copy_text(in, out);
    out.write("\r\n");
    copy_text(in, out);
  }
  in.close();
  out.close();
}

}  // namespace describe
