#include "file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console.h"
#include "dos_error.h"
#include "dos_path.h"
#include "rescue.h"
#include "safe_replace.h"

namespace editor {

bool open_for_reading(dos::TextFile& file, const std::string& name) {
  if (!name.empty()) {
    // A directory opens on Linux but reads nothing sensible: it does not count.
    dos::HostPath host = dos::to_host_path(name);
    struct stat st {};
    if (host.error != 0 || ::stat(host.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
      return false;
    }
  }
  dos::TestedIo tested;
  file.open_read(name);
  return dos::io_result() == 0 && file.is_open();
}

void load_lines(dos::TextFile& file, line_record* rest) {
  dos::text_background(1);
  dos::text_colour(14);
  bool ok = true;
  line_record* line = state.current_line;
  while (ok && !file.at_eof()) {
    state.scratch_text = file.read_line(kLineCapacity);
    line->set(state.scratch_text);
    ok = new_line_record(line->next);
    if (ok) {
      if (!file.at_eof()) {
        line->next->prev = line;
        line = line->next;
      } else {
        free_line_record(line->next);
        line->next = nullptr;
      }
    }
  }
  state.current_line = line;
  line->next = rest;
  if (rest != nullptr) rest->prev = line;
  file.close();
}

void write_document(dos::TextFile& file) {
  const line_record* line = state.first_line;
  std::string out;
  while (line->next != nullptr) {
    out.assign(line->text, line->length);
    out += "\r\n";
    file.write(out);
    line = line->next;
  }
  out.assign(line->text, line->length);
  out += '\x1a';
  file.write(out);
}

std::string save_failure_message(const std::string& name, const std::string& reason) {
  const std::string head = "Not saved: ";
  std::string tail = " (" + reason + ")";
  if (head.size() + tail.size() > 60) tail = tail.substr(0, 59 - head.size()) + ")";
  // A Linux name may hold control codes; on row 25 an LF would scroll the whole
  // screen and a CR or Backspace would move the cursor, so they are shown as "?".
  std::string shown = name;
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 32) ch = '?';
  }
  const std::size_t room = 79 - head.size() - tail.size();
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return head + shown + tail;
}

namespace {

// A failed save's message stands on row 25 (until a later save succeeds).
bool failure_shown = false;

}  // namespace

bool save_file() {
  std::string reason;
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    state.scratch_text = state.file_name;
    dos::HostPath host = dos::to_host_path(state.scratch_text);
    if (host.error != 0) {
      reason = std::strerror(ENOENT);
      continue;
    }
    int write_errno = 0;
    dos::ReplaceResult result = dos::replace_file(
        host.path,
        [&write_errno](int fd) {
          dos::TestedIo tested;
          dos::TextFile file;
          errno = 0;
          file.write_to(fd, state.file_name);
          if (!dos::io_error_pending()) write_document(file);
          file.close();
          if (dos::io_result() == 0) return true;
          // The system's reason for the failed write (a full disk, a size limit).
          write_errno = errno;
          return false;
        },
        true);
    if (result.error == 0) {
      state.modified = false;
      if (failure_shown) {
        // The file is saved now: the message that said otherwise goes, and the cursor
        // stays where the save found it.
        const int column = dos::where_x();
        const int row = dos::where_y();
        dos::goto_xy(1, 25);
        dos::clear_to_eol();
        dos::goto_xy(column, row);
        failure_shown = false;
      }
      return true;
    }
    if (write_errno != 0) {
      reason = std::strerror(write_errno);
    } else {
      reason = result.reason.empty() ? "error " + std::to_string(result.error) : result.reason;
    }
  }
  dos::goto_xy(1, 25);
  dos::write_text(save_failure_message(state.file_name, reason));
  dos::clear_to_eol();
  failure_shown = true;
  return false;
}

void insert_file() {
  int second = read_key_waiting();
  if (second == 0) {
    read_key_waiting();
    return;
  }
  if (second != 'r' && second != 'R' && second != 18) return;
  dos::goto_xy(1, 25);
  dos::set_cursor_shape(6, 7);
  dos::write_text("VKLADANY SUBOR: ");
  state.scratch_text = read_line_waiting();
  dos::set_cursor_shape(32, 7);

  dos::TextFile file;
  state.redraw_pending = true;
  if (!open_for_reading(file, state.scratch_text)) return;
  if (file.at_eof()) {
    // Nothing to read: no line is inserted.
    file.close();
    return;
  }
  line_record* line = state.current_line;
  line_record* saved = line->next;
  if (!new_line_record(line->next)) {
    line->next = saved;
    file.close();
    return;
  }
  line->next->prev = line;
  state.current_line = line->next;
  load_lines(file, saved);
  state.modified = true;
}

}  // namespace editor
