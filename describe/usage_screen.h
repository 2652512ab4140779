// The usage screen: a cleared screen, the title banner, the help text stored behind
// the executable image, exit code 8.
#pragma once

namespace describe {

constexpr const char* kBannerTitle = "Varnik DiZ Maker";
constexpr const char* kBannerYear = "1997";
// The maker's reference number that rolls up at the banner's right edge.
constexpr const char* kReferenceNumber = "19970417";

constexpr int kUsageExit = 8;

// Does not return: ends the program with kUsageExit. No key is awaited.
[[noreturn]] void show_usage();

}  // namespace describe
