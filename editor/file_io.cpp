#include "file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "console.h"
#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"
#include "notice.h"
#include "rescue.h"
#include "safe_replace.h"
#include "scan_codes.h"
#include "shown_text.h"

namespace editor {

namespace {

// A failed save's message stands on row 25 (until a later save succeeds).
bool failure_shown = false;

// Backups after NAME.bak are NAME.bak.1 to NAME.bak.9. Where another user has taken
// all of them, the backup gets a name of its own with a random part, NAME.bak.XXXXXX,
// which no one can take in advance.
constexpr int kLastBackupNumber = 9;
constexpr int kRandomBackup = kLastBackupNumber + 1;
constexpr int kRandomBackupTries = 100;
constexpr char kRandomBackupPattern[] = "XXXXXX";

std::string backup_candidate(const std::string& file_host, int number) {
  if (number == kRandomBackup)
    return with_suffix(file_host, std::string(".bak.") + kRandomBackupPattern);
  return with_suffix(file_host, number == 0 ? ".bak" : ".bak." + std::to_string(number));
}

// NAME.bak. with six random letters and digits.
std::string random_backup_name(const std::string& file_host) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string part(sizeof kRandomBackupPattern - 1, 'x');
  for (char& ch : part) ch = kLetters[pick(device)];
  return with_suffix(file_host, ".bak." + part);
}

bool name_free(const std::string& host_path) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) != 0 && errno == ENOENT;
}

// A name for row 25 in at most `room` cells. A Linux name may hold control codes; on
// row 25 an LF would scroll the whole screen and a CR or Backspace would move the
// cursor, so they are shown as "?". A long name is shown by its end.
std::string shown_name(const std::string& name, std::size_t room) {
  std::string shown = dos::shown_text(name);
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return shown;
}

// The backup's name as the user would give it: the file's name as typed with the
// backup's ending.
std::string backup_display_name(const std::string& backup_host) {
  const std::string& host = state.backup.file_host;
  if (backup_host.compare(0, host.size(), host) == 0) {
    return state.file_name + backup_host.substr(host.size());
  }
  return backup_host;
}

// Row 25 when the document opens with a backup due, naming the backup.
std::string backup_notice(const std::string& backup_name) {
  const std::string head = "Loaded in part: the first save keeps the file as ";
  return head + shown_name(backup_name, 79 - head.size());
}

void show_backup_notice(const std::string& backup_host) {
  dos::goto_xy(1, 25);
  dos::write_text(backup_notice(backup_display_name(backup_host)));
  dos::clear_to_eol();
  failure_shown = false;  // row 25 names the backup now
}

// What stands at `host_path` now: a link or not, and the file behind it. A name whose
// directory cannot be searched counts as holding nothing.
NameState name_state(const std::string& host_path) {
  NameState now;
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0) return now;
  now.link = S_ISLNK(st.st_mode);
  if (now.link && ::stat(host_path.c_str(), &st) != 0) return now;
  now.absent = false;
  now.file = dos::identity_of(st);
  return now;
}

// The name's state for the file name as the user gave it.
NameState name_state_of_file() {
  dos::HostPath host = dos::to_host_path(state.file_name);
  return host.error == 0 ? name_state(host.path) : NameState{};
}

// Nothing stands at the name: no file, no directory, at most a link to nothing.
bool nothing_at(const std::string& name) {
  dos::HostPath host = dos::to_host_path(name);
  if (host.error != 0) return true;  // an unreachable drive holds no file
  struct stat st;
  if (::stat(host.path.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

ssize_t read_retrying(int fd, char* data, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// True when the file holds a byte behind its first Ctrl-Z (which ends the text the
// document takes).
bool text_behind_ctrl_z(const std::string& host_path) {
  dos::FileResult in = dos::open_input(host_path);
  if (!in.ok()) return false;
  std::vector<char> buffer(64 * 1024);
  bool found = false;
  bool behind = false;
  for (;;) {
    const ssize_t n = read_retrying(in.fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    if (found) {
      behind = true;
      break;
    }
    const char* z = static_cast<const char*>(std::memchr(buffer.data(), 26, std::size_t(n)));
    if (z != nullptr) {
      found = true;
      if (z + 1 < buffer.data() + n) {
        behind = true;
        break;
      }
    }
  }
  ::close(in.fd);
  return behind;
}

bool copy_all(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = read_retrying(from, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    if (!dos::write_all(to, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

// The backup belongs to whoever the file belongs to, where this user may give it, and
// is never more open than the file: a group it could not keep gets no access.
bool give_backup_the_files_rights(int fd, const struct stat& file) {
  if (::fchown(fd, file.st_uid, file.st_gid) != 0) {
    [[maybe_unused]] int rc = ::fchown(fd, static_cast<uid_t>(-1), file.st_gid);
  }
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  mode_t mode = file.st_mode & 0777;
  if (now.st_gid != file.st_gid) mode &= ~mode_t{070};
  return ::fchmod(fd, mode) == 0;
}

std::string no_backup(int err) {
  return std::string("no backup, ") + std::strerror(err != 0 ? err : EACCES);
}

// Keeps the file's bytes, as they are on the disk now, in the due backup: created only
// where the name is free (never through a link), written whole and flushed. False with
// `reason` set when that cannot be done; the file must not be replaced then.
bool make_backup(std::string& reason) {
  dos::FileResult in = dos::open_input(state.backup.file_host);
  if (!in.ok()) {
    if (in.err_no == ENOENT) {  // the file has gone: nothing is left to keep
      state.backup.due = false;
      return true;
    }
    reason = no_backup(in.err_no);
    return false;
  }
  struct stat file;
  if (::fstat(in.fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    ::close(in.fd);
    state.backup.due = false;
    return true;
  }
  const int last_try = kRandomBackup + kRandomBackupTries - 1;
  for (int number = state.backup.number; number <= last_try; ++number) {
    const std::string path = number < kRandomBackup
                                 ? backup_candidate(state.backup.file_host, number)
                                 : random_backup_name(state.backup.file_host);
    dos::FileResult out = dos::create_exclusive(path, 0600);
    if (!out.ok()) {
      if (out.err_no == EEXIST) continue;  // taken since row 25 named it: the next one
      ::close(in.fd);
      reason = no_backup(out.err_no);
      return false;
    }
    bool ok = give_backup_the_files_rights(out.fd, file) && copy_all(in.fd, out.fd) &&
              ::fsync(out.fd) == 0;
    int err = errno;
    if (::close(out.fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    ::close(in.fd);
    if (!ok) {
      ::unlink(path.c_str());
      reason = no_backup(err);
      return false;
    }
    dos::flush_dir(dos::dir_of(path));
    if (number != state.backup.number || number >= kRandomBackup) show_backup_notice(path);
    state.backup.due = false;
    return true;
  }
  ::close(in.fd);
  reason = "no free backup name";
  return false;
}

}  // namespace

std::string with_suffix(const std::string& host_path, const std::string& suffix) {
  std::string path = host_path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  constexpr std::size_t kNameMax = 255;
  if (path.size() - base + suffix.size() > kNameMax) path.resize(base + kNameMax - suffix.size());
  return path + suffix;
}

std::string leftover_notice(const std::vector<std::string>& copies) {
  std::string more;
  if (copies.size() > 1) more = " (+" + std::to_string(copies.size() - 1) + " more)";
  const std::string lead = "An unfinished save kept the old text in ";
  std::string name = dos::shown_text(dos::base_of(copies.front()));
  const std::size_t room = 79 - lead.size() - more.size();
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  return lead + name + more;
}

bool open_for_reading(dos::TextFile& file, const std::string& name) {
  dos::TestedIo tested;
  file.open_read(name);
  return dos::io_result() == 0 && file.is_open();
}

void load_file() {
  state.backup = DueBackup{};
  // Taken before the file is opened: a file put in its place from here on is seen by
  // the save, as is anything written to it meanwhile.
  state.loaded = name_state_of_file();
  state.save_over_change = false;
  dos::TextFile file;
  int code = 0;
  {
    dos::TestedIo tested;
    file.open_read(state.file_name);
    code = dos::io_result();
  }
  if (code != 0 || !file.is_open()) {
    if (nothing_at(state.file_name)) return;  // a new file: the one-line document
    // Something that cannot be read stands at the name: edited as the empty document,
    // it would be replaced by the save at the end.
    dos::fatal_error(code != 0 ? code : dos::kAccessDenied, "open " + state.file_name);
  }
  const std::string host = file.host_path();
  const bool whole = load_lines(file, nullptr);
  // A save that was killed while it rewrote the file in place kept the old text beside
  // it; the file itself may hold the old text or the new, or be cut.
  const std::vector<std::string> copies = dos::leftover_copies(host);
  if (!copies.empty()) post_notice(leftover_notice(copies));
  // Only an ordinary file's bytes can be kept (a device's are nobody's).
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (whole && !text_behind_ctrl_z(host)) return;
  state.backup.due = true;
  state.backup.file_host = host;
  while (state.backup.number < kRandomBackup &&
         !name_free(backup_candidate(host, state.backup.number))) {
    ++state.backup.number;
  }
  post_notice(backup_notice(backup_display_name(backup_candidate(host, state.backup.number))));
}

bool load_lines(dos::TextFile& file, LineRecord* rest) {
  dos::text_background(1);
  dos::text_colour(14);
  bool ok = true;
  bool whole = true;
  LineRecord* line = state.current_line;
  while (ok && !file.at_eof()) {
    // One character more than a line holds shows a line that is cut.
    state.scratch_text = file.read_line(kLineCapacity + 1);
    if (state.scratch_text.size() > kLineCapacity) {
      whole = false;
      state.scratch_text.resize(kLineCapacity);
    }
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
  // Stopped by the memory guard: what is left of the file is not in the document.
  if (!ok && !file.at_eof()) whole = false;
  state.current_line = line;
  line->next = rest;
  if (rest != nullptr) rest->prev = line;
  file.close();
  return whole;
}

void write_document(dos::TextFile& file) {
  const LineRecord* line = state.first_line;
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
  const std::string way_out = "; Ctrl-C quits unsaved";
  constexpr std::size_t kNameRoom = 12;  // the least the name keeps
  constexpr std::size_t kTailRoom = 79 - kNameRoom;
  std::string tail = " (" + dos::shown_text(reason) + ")";
  if (head.size() + tail.size() + way_out.size() > kTailRoom) {
    tail = tail.substr(0, kTailRoom - head.size() - way_out.size() - 1) + ")";
  }
  return head + shown_name(name, 79 - head.size() - tail.size() - way_out.size()) + tail + way_out;
}

std::string changed_on_disk_message(const std::string& name) {
  const std::string tail = " changed on disk: Esc/F2 again saves over it, Ctrl-C quits unsaved";
  return shown_name(name, 79 - tail.size()) + tail;
}

namespace {

void show_save_message(const std::string& message) {
  dos::goto_xy(1, 25);
  dos::write_text(message);
  dos::clear_to_eol();
  failure_shown = true;
}

bool save_attempts(bool follow_link) {
  std::string reason;
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    state.scratch_text = state.file_name;
    dos::HostPath host = dos::to_host_path(state.scratch_text);
    if (host.error != 0) {
      reason = std::strerror(ENOENT);
      continue;
    }
    // The bytes a lossy load did not take are kept before the file is replaced.
    if (state.backup.due && !make_backup(reason)) continue;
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
        /*allow_in_place=*/true, follow_link);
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
  show_save_message(save_failure_message(state.file_name, reason));
  return false;
}

}  // namespace

bool save_file() {
  // Something else at the name than what was loaded (another file, a link, the file
  // written by another process): nothing is written until the user has been told; the
  // next save writes over it.
  if (!state.save_over_change && !(name_state_of_file() == state.loaded)) {
    state.save_over_change = true;
    show_save_message(changed_on_disk_message(state.file_name));
    return false;
  }
  const bool follow_link = state.loaded.link;
  const bool saved = save_attempts(follow_link);
  // From here on the name's state is the one this save left: the new file, or what a
  // failed attempt left (the file as it was, or touched by our own rewrite in place).
  state.loaded = name_state_of_file();
  state.save_over_change = false;
  return saved;
}

void insert_file() {
  int second = read_key_waiting();
  if (second == dos::key::kExtendedPrefix) {
    read_key_waiting();
    return;
  }
  if (second != 'r' && second != 'R' && second != dos::key::kCtrlR) return;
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
  LineRecord* line = state.current_line;
  LineRecord* saved = line->next;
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
