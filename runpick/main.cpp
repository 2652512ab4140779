#include "child_handles.h"
#include "dos_env.h"
#include "dos_error.h"
#include "runpick_main.h"

int main(int argc, char** argv) {
  runpick::settle_standard_handles();
  dos::init_params(argc, argv);
  return dos::run_main(runpick::runpick_main);
}
