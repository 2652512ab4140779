// A command interpreter for the tests: a shell script that records each call's
// arguments, one line per call, as "[arg][arg]...", and is set as COMSPEC while the
// recorder lives.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace areahop::testing {

class ComspecRecorder {
 public:
  explicit ComspecRecorder(const std::string& dir)
      : script_(dir + "/command.sh"), log_(dir + "/command.log") {
    dos::testing::write_file(script_,
                             "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                 log_ + "'\necho >> '" + log_ + "'\n");
    ::chmod(script_.c_str(), 0755);
    dos::testing::write_file(log_, "");
    const char* old = std::getenv("COMSPEC");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("COMSPEC", script_.c_str(), 1);
  }
  ~ComspecRecorder() {
    if (had_old_) {
      ::setenv("COMSPEC", old_.c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }
  ComspecRecorder(const ComspecRecorder&) = delete;
  ComspecRecorder& operator=(const ComspecRecorder&) = delete;

  // The recorded calls, one string per call.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(dos::testing::read_file(log_));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::string script_;
  std::string log_;
  std::string old_;
  bool had_old_ = false;
};

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_old_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_old_ = false;
};

}  // namespace areahop::testing
