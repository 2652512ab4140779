#include "shared_directory.h"

namespace runpick {

std::string shared_directory_reason(const struct stat& dir, uid_t user) {
  if (dir.st_uid != user && dir.st_uid != 0) return "it belongs to another user";
  // With the sticky bit, a name in it can be removed or renamed by its owner alone.
  if ((dir.st_mode & S_ISVTX) != 0) return "";
  if ((dir.st_mode & S_IWOTH) != 0) return "everyone can write in it";
  if ((dir.st_mode & S_IWGRP) != 0) return "its group can write in it";
  return "";
}

}  // namespace runpick
