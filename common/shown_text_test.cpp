#include "shown_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace dos {
namespace {

TEST(ShownText, ControlBytesBecomeQuestionMarks) {
  struct Case {
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"E:\\FILES\\UTIL ~!{}", "E:\\FILES\\UTIL ~!{}"},
      {"\x1b[2J\x1b]0;t\a", "?[2J?]0;t?"},
      {"\b\t\n\r\x7f\x01\x1f", "???????"},
      {"a\x9b"
       "31mb",
       "a?31mb"},  // a raw C1 CSI, as an 8-bit terminal takes it
      {"a\xc2\x9b"
       "31mb",
       "a?31mb"},                  // the same control in UTF-8
      {"\xc2\x85\xc2\x80", "??"},  // NEL and the first C1 in UTF-8
      {"\x82"
       "CRAN",
       "?CRAN"},  // a code-page byte in the C1 range
      // Characters, in UTF-8 or as single high bytes, stay whole: even where a
      // sequence's second byte lies in the C1 range.
      {"\xc3\xa9t\xc3\xa9 \xc4\x9f \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\xc3\xa9t\xc3\xa9 \xc4\x9f \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xe9\xff\xa0", "\xe9\xff\xa0"},
      // Broken and overlong sequences are single bytes: their C1 bytes are controls.
      {"\xe2\x82", "\xe2?"},
      {"\xc0\x9b", "\xc0?"},
      {"\xed\xa0\x80", "\xed\xa0?"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace dos
