// editor: placeholder until the program lands.
#include <cstdio>

int main() {
  std::puts("editor: not built yet");
  return 0;
}
