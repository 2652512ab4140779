// The codes of the PC keys that the programs and the key decoder name. read_key gives
// an ordinary key as its character code (dos::key), and an extended key as 0 followed
// by its scan code (dos::scan).
#pragma once

namespace dos::key {

enum : int {
  kExtendedPrefix = 0,  // read_key's code before the scan code of an extended key
  kCtrlA = 1,
  kCtrlD = 4,
  kCtrlF = 6,
  kBell = 7,
  kBackspace = 8,
  kTab = 9,
  kLineFeed = 10,
  kCtrlK = 11,
  kEnter = 13,
  kCtrlR = 18,
  kCtrlS = 19,
  kCtrlY = 25,
  kEsc = 27,
  kDelete = 127,  // what most terminals send for Backspace
};

}  // namespace dos::key

namespace dos::scan {

enum : int {
  kAltQ = 16,  // Alt with q w e r t y u i o p: 16..25
  kAltA = 30,  // Alt with a s d f g h j k l: 30..38
  kAltZ = 44,  // Alt with z x c v b n m: 44..50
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
  kAlt1 = 120,  // Alt with 1..9: 120..128
  kAlt0 = 129,
  kAltMinus = 130,
  kAltEquals = 131,
  kCtrlPgUp = 132,
};

}  // namespace dos::scan
