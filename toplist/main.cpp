// toplist: the top-ten block of a BBS file list.
#include "dos_env.h"
#include "dos_error.h"
#include "toplist_main.h"

int main(int argc, char** argv) {
  dos::init_params(argc, argv);
  return dos::run_main(toplist::toplist_main);
}
