// describe: placeholder until the program lands.
#include <cstdio>

int main() {
  std::puts("describe: not built yet");
  return 0;
}
