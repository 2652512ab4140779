// The tracker module readers: each writes its format's prefix and the name field from
// the fixed place at the head of the module, every NUL byte of the field dropped.
// No signature is tested.
#pragma once

#include <string>

namespace describe {

// Bytes 0-19: the song title.
void describe_mod(std::string file_name, std::string desc_name);
// Bytes 17-36, behind the 17-byte identification text: the module name.
void describe_xm(std::string file_name, std::string desc_name);
// Bytes 0-27: the song name.
void describe_s3m(std::string file_name, std::string desc_name);

// The layout of one format's name field.
struct NameField {
  const char* prefix;
  int skipped;  // bytes before the field
  int length;   // bytes of the field
};

constexpr NameField kModField{"[00] MOD: ", 0, 20};
constexpr NameField kXmField{"[00] XM: ", 17, 20};
constexpr NameField kS3mField{"[00] S3M: ", 0, 28};

// The shared body of the three readers.
void describe_module(const NameField& field, const std::string& file_name,
                     const std::string& desc_name);

}  // namespace describe
