// Writes the sample data of the demo into one directory: a code-page-437 text, tracker
// modules, drawings, file lists with download counters, a file-area configuration with
// its map file, a directory list and the demo menu with its helper scripts.
//
// Usage: make_samples OUTPUT_DIRECTORY
//
// Every byte is made here, so the files are the same on every machine. The layout below
// OUTPUT_DIRECTORY (D/ is the BBS drive, mapped with DOS_DRIVE_D):
//   VC.MNU, PAUSE.SH, HOP.RC            the demo menu and its helpers
//   FILECFG.PRO, AREAS.MAP, AREAS.LST   the file areas, their map and the directory list
//   D/FILES/UTIL/FILES.BBS              a list with counters and an old top-ten block
//   D/FILES/MUSIC/                      FUNKY.MOD, ZEROES.MOD, SPACE.XM, CHIP.S3M, FILES.BBS
//   D/FILES/GRAPHICS/                   LOGO.CDR, BROKEN.CDR, FILES.BBS
//   D/FILES/TEXTS/                      WELCOME.TXT, FILES.BBS
//   D/FILES/NEW/FILES.BBS               the area that AREAS.MAP moves E:\UPLOADS to
//   D/FILES/EMPTY/                      an area without a file list

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

const char kCr = '\r';
const char kLf = '\n';
const char kCtrlZ = '\x1a';
const Bytes kCrLf = "\r\n";

void put_le16(Bytes& b, unsigned v) {
  b += static_cast<char>(v & 0xff);
  b += static_cast<char>((v >> 8) & 0xff);
}

void put_le32(Bytes& b, std::uint32_t v) {
  put_le16(b, v & 0xffff);
  put_le16(b, v >> 16);
}

void put_be16(Bytes& b, unsigned v) {
  b += static_cast<char>((v >> 8) & 0xff);
  b += static_cast<char>(v & 0xff);
}

// `text` padded with NUL bytes (or cut) to exactly `width` bytes.
Bytes field(const Bytes& text, std::size_t width, char fill = '\0') {
  Bytes f = text.substr(0, width);
  f.resize(width, fill);
  return f;
}

// Joins lines with CR LF after each, as the BBS's DOS text files are kept.
Bytes crlf_lines(const std::vector<Bytes>& lines) {
  Bytes out;
  for (const Bytes& l : lines) out += l + kCrLf;
  return out;
}

// A run of the code-page-437 character `c`.
Bytes run(unsigned char c, std::size_t n) {
  return Bytes(n, static_cast<char>(c));
}

const unsigned char kDouble = 205;  // ═
const unsigned char kTopLeft = 201, kTopRight = 187, kVert = 186, kBottomLeft = 200,
                    kBottomRight = 188;

// ---------------------------------------------------------------------------------------
// Tracker modules: heads laid out as the trackers write them, with one tiny sample or an
// empty pattern so that a player accepts them. The describe reader takes the name field.

Bytes make_mod(const Bytes& title) {
  Bytes b = field(title, 20);
  // 31 sample headers of 30 bytes: name, length in words, finetune, volume, loop.
  for (int i = 1; i <= 31; ++i) {
    if (i == 1) {
      b += field("square wave", 22);
      put_be16(b, 16);  // 32 bytes of sample data
      b += '\0';        // finetune
      b += '\x40';      // volume 64
      put_be16(b, 0);   // loop start
      put_be16(b, 16);  // loop length: the whole sample
    } else {
      b += field("", 22);
      put_be16(b, 0);
      b += '\0';
      b += '\0';
      put_be16(b, 0);
      put_be16(b, 1);
    }
  }
  b += '\x01';          // song length: one position
  b += '\x7f';          // restart byte as the old trackers leave it
  b += field("", 128);  // order table: pattern 0
  b += "M.K.";
  // Pattern 0: 64 rows of 4 channels, 4 bytes a note; sample 1 at period 428 (C-2) on
  // every eighth row of channel 1. A note holds the sample number's high nibble and the
  // period's bits 11-8, the period's low byte, the sample's low nibble with the effect,
  // and the effect's parameter.
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 4; ++ch) {
      if (ch == 0 && row % 8 == 0) {
        b += '\x01';
        b += '\xac';
        b += '\x10';
        b += '\x00';
      } else {
        b += Bytes(4, '\0');
      }
    }
  }
  // The sample: 32 bytes of a square wave.
  for (int i = 0; i < 32; ++i) b += static_cast<char>(i < 16 ? 0x40 : 0xc0);
  return b;
}

Bytes make_xm(const Bytes& name) {
  Bytes b = "Extended Module: ";  // 17 bytes
  b += field(name, 20);
  b += kCtrlZ;
  b += field("bbstools samples", 20, ' ');
  put_le16(b, 0x0104);  // version 1.04
  put_le32(b, 276);     // header size from this field on
  put_le16(b, 1);       // song length
  put_le16(b, 0);       // restart position
  put_le16(b, 4);       // channels
  put_le16(b, 1);       // patterns
  put_le16(b, 0);       // instruments
  put_le16(b, 1);       // flags: linear frequency table
  put_le16(b, 6);       // tempo
  put_le16(b, 125);     // BPM
  b += field("", 256);  // order table
  // Pattern 0: header of 9 bytes, 64 rows, no packed data (an empty pattern).
  put_le32(b, 9);
  b += '\0';
  put_le16(b, 64);
  put_le16(b, 0);
  return b;
}

Bytes make_s3m(const Bytes& name) {
  Bytes b = field(name, 28);
  b += kCtrlZ;
  b += '\x10';          // type: module
  put_le16(b, 0);       // reserved
  put_le16(b, 2);       // orders
  put_le16(b, 0);       // instruments
  put_le16(b, 1);       // patterns
  put_le16(b, 0);       // flags
  put_le16(b, 0x1320);  // made with
  put_le16(b, 2);       // unsigned samples
  b += "SCRM";
  b += '\x40';  // global volume
  b += '\x06';  // speed
  b += '\x7d';  // tempo
  b += '\xb0';  // master volume, stereo
  b += '\x10';  // ultra click removal
  b += '\xfc';  // channel pan values present
  b += Bytes(8, '\0');
  put_le16(b, 0);  // special
  // Channel settings: left and right channels 0-3, the rest unused.
  const unsigned char channels[4] = {0, 8, 1, 9};
  for (int i = 0; i < 32; ++i) b += static_cast<char>(i < 4 ? channels[i] : 255);
  b += '\x00';     // order 0: pattern 0
  b += '\xff';     // end of song
  put_le16(b, 7);  // pattern 0 at paragraph 7 (offset 112)
  b.resize(112, '\0');
  put_le16(b, 66);  // packed pattern: its length, then 64 empty rows
  b += Bytes(64, '\0');
  return b;
}

// A CorelDRAW-like RIFF file. The describe reader takes the four signature bytes, passes
// over bytes 4 to 41 and then copies two NUL-ended texts.
Bytes make_cdr(const Bytes& text1, const Bytes& text2) {
  Bytes comment = text1 + '\0' + text2 + '\0';
  Bytes body = "CDR3";
  body += "vrsn";
  put_le32(body, 2);
  put_le16(body, 300);
  body += "LIST";
  put_le32(body, static_cast<std::uint32_t>(4 + 8 + comment.size()));
  body += "INFO";
  body += "ICMT";
  put_le32(body, static_cast<std::uint32_t>(comment.size()));
  body += comment;  // begins at offset 42 of the file
  if (body.size() % 2 != 0) body += '\0';
  Bytes b = "RIFF";
  put_le32(b, static_cast<std::uint32_t>(body.size()));
  return b + body;
}

// ---------------------------------------------------------------------------------------
// File lists. An entry line has the file name padded to 12 columns, a blank, and the
// download counter "[nn]" in columns 14 to 17.

Bytes entry(const Bytes& name, int counter, const Bytes& description) {
  char c[8];
  std::snprintf(c, sizeof c, "[%02d]", counter);
  return field(name, 12, ' ') + " " + c + " " + description;
}

// A top-ten block as an earlier run left it in the list (sixteen lines).
std::vector<Bytes> old_block(const std::vector<Bytes>& ranked, const Bytes& stats) {
  std::vector<Bytes> l;
  l.push_back(" " + run(kTopLeft, 1) + run(kDouble, 1) + "[ToP]" + run(kDouble, 69) +
              run(kTopRight, 1));
  l.push_back(" " + run(kVert, 1) + Bytes(22, ' ') + "Top downloaded files of this area" +
              Bytes(20, ' ') + run(kVert, 1));
  l.push_back(" " + run(kBottomLeft, 1) + run(kDouble, 75) + run(kBottomRight, 1));
  for (std::size_t i = 0; i < 10; ++i) l.push_back(i < ranked.size() ? ranked[i] : " [Empty.ToP]");
  l.push_back(" " + run(kDouble, 2) + "[Area Statistic]" + run(kDouble, 59));
  l.push_back(stats);
  l.push_back(" " + run(kDouble, 2) + "[ToP]" + run(kDouble, 70));
  return l;
}

Bytes util_files_bbs() {
  std::vector<Bytes> l;
  l.push_back("-------- Utilities for the BBS and its sysop --------");
  l.push_back(entry("PKTVIEW.ZIP", 12, "Mail packet viewer, shows headers and kludges"));
  l.push_back("                  + works on bundles too");
  l.push_back(entry("NODEDIFF.ARJ", 31, "Applies nodelist differences, keeps a backup"));
  l.push_back(entry("TOSSLOG.ZIP", 4, "Summarises the tosser's log by area"));
  // An old block from an earlier run: its lines are neither counted nor kept.
  std::vector<Bytes> ranked = {entry("NODEDIFF.ARJ", 25, "Applies nodelist differences"),
                               entry("PKTVIEW.ZIP", 9, "Mail packet viewer")};
  for (const Bytes& b :
       old_block(ranked, "    Total Files: 3     Total Downloads: 34     Updated: 1.3.1997"))
    l.push_back(b);
  l.push_back(entry("UPTIME.ZIP", 57, "Shows how long the BBS has been up, with graphs"));
  l.push_back(" Continuation lines start with a blank or a plus sign.");
  l.push_back(entry("DOORKIT.ZIP", 19, "Door kit: dropfile reader and a sample door"));
  l.push_back(entry("BULLETIN.ZIP", 0, "Bulletin maker, makes ANSI and ASCII bulletins"));
  l.push_back(entry("QUOTE.ARJ", 8, "A quote of the day for the logon screen"));
  l.push_back(entry("USERLIST.ZIP", 23, "Prints the user list, sorted by calls"));
  l.push_back(entry("TIMEBANK.ZIP", 19, "Time bank door: users save up minutes"));
  l.push_back(field("NOCOUNT.ZIP", 12, ' ') + " an entry without a counter");
  l.push_back(entry("MSGPACK.ARJ", 42, "Packs the message base, drops old mail"));
  l.push_back(entry("FILEFIX.ZIP", 3, "Finds files missing from FILES.BBS"));
  l.push_back(entry("ANSIVIEW.ZIP", 66, "ANSI screen viewer with a slide show"));
  l.push_back(entry("LASTCALL.ZIP", 11, "Last callers list for the logon screen"));
  return crlf_lines(l);
}

Bytes music_files_bbs() {
  // The descriptions are what describe writes: "[00] " is a counter of value 0.
  std::vector<Bytes> l;
  l.push_back(field("FUNKY.MOD", 12, ' ') + " [14] MOD: Funky Beat");
  l.push_back(field("SPACE.XM", 12, ' ') + " [05] XM: Space Walk");
  l.push_back(field("CHIP.S3M", 12, ' ') + " [27] S3M: Chip Dream");
  l.push_back(field("ZEROES.MOD", 12, ' ') + " [00] MOD: ");
  return crlf_lines(l);
}

Bytes graphics_files_bbs() {
  std::vector<Bytes> l;
  l.push_back(field("LOGO.CDR", 12, ' ') + " [09] CDR: BBS logo, three layers");
  l.push_back("                  drawn for the demo of the BBS tools");
  l.push_back(field("BROKEN.CDR", 12, ' ') + " [01] CDR - neidentifikovany format");
  return crlf_lines(l);
}

Bytes texts_files_bbs() {
  return crlf_lines({field("WELCOME.TXT", 12, ' ') + " [02] Welcome text of the demo BBS"});
}

Bytes new_files_bbs() {
  return crlf_lines({field("FRESH.ZIP", 12, ' ') + " [01] Uploaded yesterday, not yet checked",
                     field("NEWER.ZIP", 12, ' ') + " [00] Uploaded today"});
}

// ---------------------------------------------------------------------------------------
// A code-page-437 text as the editor keeps it: lines of at most 79 characters, CR LF
// between lines, Ctrl-Z after the last one.

Bytes welcome_text() {
  // ä ö ü é ñ ß in code page 437.
  const Bytes letters = "\x84 \x94 \x81 \x82 \xa4 \xe1";
  const unsigned char box_h = 196, box_v = 179, box_tl = 218, box_tr = 191, box_bl = 192,
                      box_br = 217;
  std::vector<Bytes> l;
  l.push_back(run(box_tl, 1) + run(box_h, 40) + run(box_tr, 1));
  l.push_back(run(box_v, 1) + field("  Welcome to the bbstools demo BBS", 40, ' ') + run(box_v, 1));
  l.push_back(run(box_bl, 1) + run(box_h, 40) + run(box_br, 1));
  l.push_back("");
  l.push_back("This file is kept in code page 437: the frame above and the letters");
  l.push_back(letters + " are single bytes, as a DOS BBS stores them.");
  l.push_back("Lines end with CR LF, and a Ctrl-Z follows the last line.");
  l.push_back("");
  l.push_back("Keys: arrows, PgUp/PgDn, Home/End, Ctrl-PgUp/Ctrl-PgDn move;");
  l.push_back("Ins toggles insert and overwrite; F6 toggles compose mode (try a, b, 1, R);");
  l.push_back("Ctrl-Y deletes a line; Ctrl-K R inserts a file; F2 saves;");
  l.push_back("Esc or Alt-X saves and leaves.");
  Bytes out;
  for (std::size_t i = 0; i < l.size(); ++i) {
    out += l[i];
    out += (i + 1 < l.size()) ? kCrLf : Bytes(1, kCtrlZ);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The file-area configuration: records of 266 bytes, the name at offset 0 and the
// directory at offset 160, each an 80-byte field of NUL-padded text.

Bytes area_record(const Bytes& name, const Bytes& directory) {
  Bytes r = field(name, 80);
  r += field("", 80);  // a field the area list does not use
  r += field(directory, 80);
  r += field("", 26);
  return r;
}

Bytes filecfg_pro() {
  Bytes b;
  b += area_record("Utilities for the sysop", "D:\\FILES\\UTIL");
  b += area_record("Tracker music: MOD, XM, S3M", "D:\\FILES\\MUSIC");
  b += area_record("Drawings", "D:\\FILES\\GRAPHICS");
  b += area_record("A deleted area (no directory, not listed)", "");
  b += area_record("Texts", "D:\\FILES\\TEXTS");
  b += area_record("New uploads (E:\\UPLOADS, moved by AREAS.MAP)", "E:\\UPLOADS");
  b += area_record("An area without a file list", "D:\\FILES\\EMPTY");
  return b;
}

Bytes areas_map() {
  return crlf_lines({"; The uploads were on drive E: once; they live under D: now.",
                     "E:\\UPLOADS=D:\\FILES\\NEW"});
}

// toplist writes "Dir: " and each directory line with a carriage return only, so the
// next text overwrites it. The order keeps what is left readable: the missing directory
// is longer than every line before it (no tail of an earlier line shows behind it), and
// the area without a list comes last, its "FILES.BBS not found!" covering the line of
// the area before it.
Bytes areas_lst() {
  return crlf_lines({"; Directory list for toplist's multiple mode", "D:\\FILES\\UTIL",
                     "D:\\FILES\\MUSIC", "D:\\FILES\\GRAPHICS", "D:\\FILES\\OLD\\MISSING",
                     "D:\\FILES\\NEW", "D:", "D:\\FILES\\EMPTY"});
}

// ---------------------------------------------------------------------------------------
// The demo menu. Title lines begin in column 1, the commands below them with blanks; the
// commands are shell commands run by /bin/sh. BBS_DEMO names the demo directory.
//
// Each entry that brings the menu back leaves the marker .again as its first command, so
// the menu returns also when Ctrl-C cuts the entry short; Quit leaves none.

Bytes vc_mnu() {
  const Bytes again = "    : > \"$BBS_DEMO/.again\"";
  const Bytes pause = "    sh \"$BBS_DEMO/PAUSE.SH\"";
  std::vector<Bytes> l = {
      "; bbstools demo menu: every entry runs one of the programs on the sample files.",
      "; The first command of an entry asks the demo for the menu again; the last one waits.",
      "E: editor on a code-page-437 text (Esc saves and leaves)",
      again,
      "    cd D/FILES/TEXTS",
      "    editor WELCOME.TXT",
      "    echo 'The last bytes of WELCOME.TXT: CR LF between lines, Ctrl-Z (032) at the end'",
      "    tail -c 40 WELCOME.TXT | od -An -c",
      pause,
      "D: describe the sample modules and drawings (FILE_ID.DIZ)",
      again,
      "    cd D/FILES/MUSIC",
      "    for f in FUNKY.MOD ZEROES.MOD SPACE.XM CHIP.S3M; do describe $f; printf '%-11s "
      "FILE_ID.DIZ: ' $f; cat FILE_ID.DIZ; echo; done",
      "    cd ../GRAPHICS",
      "    for f in LOGO.CDR BROKEN.CDR; do describe $f; printf '%-11s FILE_ID.DIZ: ' $f; "
      "cat FILE_ID.DIZ; echo; done",
      pause,
      "U: describe alone: its banner and the help behind its image",
      again,
      "    describe",
      pause,
      "F: describe the file given with /F: (describe !.!)",
      again,
      "    describe !.!",
      "    echo 'FILE_ID.DIZ:'; cat FILE_ID.DIZ; echo",
      pause,
      "T: toplist /Ts: the top ten of the utilities area",
      again,
      "    cd D/FILES/UTIL",
      "    toplist /Ts",
      "    echo '--- FILES.TOP'; iconv -f CP437 -t UTF-8 FILES.TOP",
      pause,
      "M: toplist @AREAS.LST: every area on drive D:",
      again,
      "    toplist @AREAS.LST | iconv -f CP437 -t UTF-8",
      "    echo '--- D:\\FILES\\MUSIC\\FILES.TOP'; iconv -f CP437 -t UTF-8 "
      "D/FILES/MUSIC/FILES.TOP",
      pause,
      "H: hop between the file areas (areahop in bash)",
      again,
      "    bash --rcfile \"$BBS_DEMO/HOP.RC\" -i",
      pause,
      "Q: Quit the demo",
      "    echo 'End of the demo.'",
  };
  return crlf_lines(l);
}

// Ends an entry: waits for Enter so that the output can be read and clears the screen.
Bytes pause_sh() {
  return "#!/bin/sh\n"
         "# Ends a demo menu entry: waits for Enter, then clears the screen for the menu.\n"
         "printf '\\n-- press Enter to return to the menu -- '\n"
         "read dummy\n"
         "clear 2>/dev/null || printf '\\033[H\\033[2J'\n";
}

// The start-up file of the bash that the "hop" entry opens.
Bytes hop_rc() {
  return "# Start-up file of the demo's bash: loads the areahop function and hops once.\n"
         "[ -r \"$BBS_AREAHOP_BASH\" ] && . \"$BBS_AREAHOP_BASH\"\n"
         "PS1='demo \\w \\$ '\n"
         "cd \"$BBS_DEMO\"\n"
         "echo 'This bash has the areahop function: pick an area with the arrow keys and Enter,'\n"
         "echo 'and this shell changes to its directory (Esc stays). Space shows the directory'\n"
         "echo 'as configured. Type  hop  to hop again, exit to return to the menu.'\n"
         "hop() { areahop \"$BBS_DEMO/FILECFG.PRO\" \"$BBS_DEMO/AREAS.MAP\"; }\n"
         "echo\n"
         "hop\n"
         "echo \"Now in: $PWD\"; ls\n";
}

bool write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "make_samples: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_samples OUTPUT_DIRECTORY\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path files = out / "D" / "FILES";
  std::error_code ec;
  fs::create_directories(files / "EMPTY", ec);

  struct Item {
    fs::path path;
    Bytes bytes;
  };
  const std::vector<Item> items = {
      {out / "VC.MNU", vc_mnu()},
      {out / "PAUSE.SH", pause_sh()},
      {out / "HOP.RC", hop_rc()},
      {out / "FILECFG.PRO", filecfg_pro()},
      {out / "AREAS.MAP", areas_map()},
      {out / "AREAS.LST", areas_lst()},
      {files / "UTIL" / "FILES.BBS", util_files_bbs()},
      {files / "MUSIC" / "FUNKY.MOD", make_mod("Funky Beat")},
      {files / "MUSIC" / "ZEROES.MOD", make_mod("")},
      {files / "MUSIC" / "SPACE.XM", make_xm("Space Walk")},
      {files / "MUSIC" / "CHIP.S3M", make_s3m("Chip Dream")},
      {files / "MUSIC" / "FILES.BBS", music_files_bbs()},
      {files / "GRAPHICS" / "LOGO.CDR",
       make_cdr("BBS logo, three layers", "drawn for the demo of the BBS tools")},
      {files / "GRAPHICS" / "BROKEN.CDR", Bytes("This is no drawing.") + Bytes(45, '.')},
      {files / "GRAPHICS" / "FILES.BBS", graphics_files_bbs()},
      {files / "TEXTS" / "WELCOME.TXT", welcome_text()},
      {files / "TEXTS" / "FILES.BBS", texts_files_bbs()},
      {files / "NEW" / "FILES.BBS", new_files_bbs()},
  };
  bool ok = !ec;
  for (const Item& item : items) ok = write_file(item.path, item.bytes) && ok;
  return ok ? 0 : 1;
}
