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
// directory, unreadable or a bad name.
bool open_for_reading(dos::TextFile& file, const std::string& name);

// Reads the open `file` into the document from current_line on (the first line
// replaces current_line's text), links `rest` after the last line stored and closes
// the file. Stops with the lines read so far when no record can be had.
void load_lines(dos::TextFile& file, line_record* rest);

// Writes every line from first_line to the open `file` in the format above.
void write_document(dos::TextFile& file);

// Writes the document to file_name (through a temporary file renamed over it). After
// kSaveAttempts failed attempts writes a one-line message naming the file and the
// reason on row 25 and returns false; the document stays as it is.
bool save_file();

// The Ctrl-K command: reads one more key; after r, R or Ctrl-R prompts for a file
// name on row 25 and inserts that file after the current line.
void insert_file();

// The row-25 message of a save that failed for `reason`.
std::string save_failure_message(const std::string& name, const std::string& reason);

}  // namespace editor
