#include "usage_screen.h"

#include "appended_help.h"
#include "banner.h"
#include "console.h"
#include "dos_error.h"

namespace describe {

void show_usage() {
  dos::clear_screen();
  play_banner(kBannerTitle, kBannerYear, kReferenceNumber);
  print_appended_help();
  dos::end_program(kUsageExit);
}

}  // namespace describe
