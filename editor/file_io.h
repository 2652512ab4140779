// Loading, saving and inserting files.
//
// Format: lines end at CR (an LF right behind it goes with it), a lone LF is a
// character, Ctrl-Z or the end of the file ends it, lines keep their first 79
// characters. Written: CR LF after every line but the last, Ctrl-Z after the last.
// Bytes are code page 437 and are never converted.
#pragma once

#include <string>

#include "dos_file.h"
#include "line_list.h"

namespace editor {

// Attempts a save makes before it gives up and says so on row 25.
constexpr int kSaveAttempts = 3;

// Opens `name` for reading; false (and nothing reported) when it is missing, a
// directory, a FIFO or socket, unreadable or a bad name. Used by the insert command.
bool open_for_reading(dos::TextFile& file, const std::string& name);

// Reads the open `file` into the document from current_line on (the first line
// replaces current_line's text), links `rest` after the last line stored and closes
// the file. Stops with the lines read so far when no record can be had. True when
// the document took every line whole and the file was read to its end (or to a
// Ctrl-Z); false when a line was cut or the load stopped before the end.
bool load_lines(dos::TextFile& file, LineRecord* rest);

// Loads file_name at the start of the editing. Only a name where nothing exists (or a
// symbolic link to nothing) leaves the one-line document; an existing file that cannot
// be read (access denied, a directory, a FIFO or socket, found without waiting) ends the
// program with the fatal report and its code before anything is written. When the
// document does not hold every byte of the file (a line over 79 characters, text behind
// a Ctrl-Z, a load stopped by the memory guard), the first save keeps the file's bytes
// in a backup of a free name, NAME.bak, NAME.bak.1 to NAME.bak.9, or where another user
// has taken them all a new NAME.bak.XXXXXX of a random name; row 25 names it once the
// first screen is drawn. What stands at the name (a link or not, and which file in
// which state) is remembered for the save.
void load_file();

// `host_path` with `suffix` behind it; the last component's end gives way where the
// file system's 255 bytes would not hold both.
std::string with_suffix(const std::string& host_path, const std::string& suffix);

// Writes every line from first_line to the open `file` in the format above.
void write_document(dos::TextFile& file);

// Writes the document to file_name: through a temporary file renamed over it, or in
// place where that keeps the file's other hard links, its owner and group, or where
// the directory takes no new file (safe_replace.h). First it looks at the name: when it
// holds something else than the load (or the last save) left there (another file, a
// link, the file written or changed by another process, a file where there was none),
// nothing is written, row 25 says so and the next save writes over it; a link that
// was not at the name at the load is then replaced, never followed. A backup that a
// lossy load made due is written first; when it cannot be, the file is not saved. After
// kSaveAttempts failed attempts writes a one-line message naming the file and the
// reason on row 25 and returns false; the document stays as it is.
bool save_file();

// The Ctrl-K command: reads one more key; after r, R or Ctrl-R prompts for a file
// name on row 25 and inserts that file after the current line.
void insert_file();

// The row-25 message of a save that failed for `reason`, and of one that found the
// file changed on disk; both say how to leave without saving and fit 79 columns.
std::string save_failure_message(const std::string& name, const std::string& reason);
std::string changed_on_disk_message(const std::string& name);

}  // namespace editor
