// The operations that change the text: typing (insert or overwrite, optionally through
// the compose table), deleting at or before the cursor, splitting a line, joining a
// line to the one before and deleting a whole line. Each sets the redraw flags.
#pragma once

#include <cstdint>

namespace editor {

// Column and row of the compose mark on the screen, and the mark itself ("≡").
constexpr int kComposeMarkColumn = 68;
constexpr std::uint8_t kComposeMark = 240;

// The compose table: the entered code for a typed code (the code itself when it has
// no row).
std::uint8_t compose_lookup(std::uint8_t c);
// Writes the compose mark at column 68 of row 25 and maps `c` through the table.
std::uint8_t compose_character(std::uint8_t c);

void type_character(std::uint8_t c);
void delete_character();
void delete_left();
void split_line();
void delete_line();

}  // namespace editor
