// areahop: placeholder until the program lands.
#include <cstdio>

int main() {
  std::puts("areahop: not built yet");
  return 0;
}
