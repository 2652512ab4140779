// runpick: placeholder until the program lands.
#include <cstdio>

int main() {
  std::puts("runpick: not built yet");
  return 0;
}
