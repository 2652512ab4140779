// areahop: changes the caller's shell to the directory of a chosen BBS file area.
#include "areahop_main.h"
#include "dos_env.h"
#include "dos_error.h"

int main(int argc, char** argv) {
  dos::init_params(argc, argv);
  return dos::run_main(areahop::areahop_main);
}
