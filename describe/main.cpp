// describe: writes a one- or two-line description of a drawing or a tracker module
// into a description file; without a file it shows its usage screen.
#include "dispatch.h"
#include "dos_env.h"
#include "dos_error.h"

int main(int argc, char** argv) {
  dos::init_params(argc, argv);
  return dos::run_main(describe::describe_main);
}
