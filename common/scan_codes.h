// The scan codes of the PC keys that the programs and the key decoder name: read_key
// gives 0 and then one of these for an extended key.
#pragma once

namespace dos::scan {

enum : int {
  kAltX = 45,
  kF1 = 59,  // F1..F10 are 59..68
  kF2 = 60,
  kF6 = 64,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
  kCtrlPgDn = 118,
  kCtrlHome = 119,
  kCtrlPgUp = 132,
};

}  // namespace dos::scan
