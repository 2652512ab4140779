/*
 * Copies a module's name field into a new description file; the three readers differ only in the
 * layout they hand to describe_module.
 */
#include "module_readers.h"

#include "description_file.h"
#include "dos_file.h"

namespace describe {

void describe_module(const NameField& field, const std::string& file_name,
                     const std::string& desc_name) {
  dos::RecordFile in;
  // Opened before the output is created, so a missing module leaves an existing description as it
  // was.
  in.open_read(file_name, 1);
  DescriptionFile out;
  out.create(desc_name, in.host_path());
  out.write(field.prefix);

  unsigned char b = 0;
  for (int i = 0; i < field.skipped; ++i) in.read(&b);
  for (int i = 0; i < field.length; ++i) {
    in.read(&b);
    // A dropped NUL still counts towards the length.
    if (b != 0) out.write_byte(static_cast<char>(b));
  }
  in.close();
  out.close();
}

void describe_mod(std::string file_name, std::string desc_name) {
  describe_module(kModField, file_name, desc_name);
}

void describe_xm(std::string file_name, std::string desc_name) {
  describe_module(kXmField, file_name, desc_name);
}

void describe_s3m(std::string file_name, std::string desc_name) {
  describe_module(kS3mField, file_name, desc_name);
}

}  // namespace describe
