// toplist: placeholder until the program lands.
#include <cstdio>

int main() {
  std::puts("toplist: not built yet");
  return 0;
}
