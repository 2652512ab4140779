// The editor's file on a shared system: what it refuses to edit, the backup a lossy
// load makes due, saves that keep hard links, owner and group, a save on a full disk,
// and rescue copies beside planted links and older rescues.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "dos_error.h"
#include "editor_test_support.h"
#include "file_io.h"
#include "rescue.h"
#include "signals.h"

namespace editor {
namespace {

using namespace dos::scan;  // the extended keys by name

using dos::testing::as_ordinary_user;
using dos::testing::kNobody;
using dos::testing::kNogroup;
using dos::testing::kNoOrdinaryUser;
using testing::EditorTest;
using testing::repeat;

constexpr uid_t kDaemon = 1;  // a user and group other than the saver's

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

std::string link_target(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// --- An existing file that cannot be read -------------------------------------------

struct UnreadableCase {
  const char* name;
  void (*make)(const char* path);
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class Unreadable : public EditorTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Edited as the empty document, the thing at the name would be replaced by the save at
// the end: the editor ends with the fatal report instead, before anything is written,
// and never waits (on a FIFO without a writer). It runs as an ordinary user, for whom
// the file is writable but not readable and the directory takes new files, so that a
// save would go through.
TEST_P(Unreadable, IsNotEditedAndEndsWithTheRuntimeError) {
  ::chmod(dir.path().c_str(), 0777);
  GetParam().make("t.txt");
  const struct stat before = stat_of("t.txt");
  const std::set<std::string> names_before = names_in(".");
  const int code = as_ordinary_user([&] {
    ::alarm(10);  // a blocking open ends the child, and the case fails
    int report[2];
    if (::pipe(report) != 0) return 64;
    const int saved_stderr = ::dup(STDERR_FILENO);
    ::dup2(report[1], STDERR_FILENO);
    ::close(report[1]);
    con.keys("x");
    key(27);
    int failed = 0;
    try {
      edit("t.txt");
      failed |= 1;  // edited (and saved) after all
    } catch (const dos::ProgramExit& e) {
      if (e.code != dos::kAccessDenied) failed |= 2;
    }
    ::dup2(saved_stderr, STDERR_FILENO);
    char text[256] = {};
    const ssize_t n = ::read(report[0], text, sizeof text - 1);
    if (n < 0 || std::string(text) != "Runtime error 5 at open t.txt.\n") failed |= 4;
    return failed;
  });
  if (code == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "1: edited, 2: another code, 4: another report";
  const struct stat after = stat_of("t.txt");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(names_in("."), names_before);
  if (S_ISREG(after.st_mode)) {
    ::chmod("t.txt", 0600);
    EXPECT_EQ(file(), "secret\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unreadable,
    ::testing::Values(UnreadableCase{"AccessDenied",
                                     [](const char* path) {
                                       dos::testing::write_file(path, "secret\r\n");
                                       ::chmod(path, 0200);
                                       [[maybe_unused]] int rc = ::chown(path, kNobody, kNogroup);
                                     }},
                      UnreadableCase{"Directory",
                                     [](const char* path) {
                                       ::mkdir(path, 0777);
                                       dos::testing::write_file(std::string(path) + "/inner", "in");
                                     }},
                      UnreadableCase{"Fifo", [](const char* path) { ::mkfifo(path, 0666); }},
                      UnreadableCase{"Socket",
                                     [](const char* path) {
                                       const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                       sockaddr_un address{};
                                       address.sun_family = AF_UNIX;
                                       std::strcpy(address.sun_path, path);
                                       ::bind(s, reinterpret_cast<sockaddr*>(&address),
                                              sizeof address);
                                       ::close(s);
                                       ::chmod(path, 0666);
                                     }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// --- The backup of a lossy load ------------------------------------------------------

struct BackupCase {
  const char* name;
  std::string on_disk;
  std::vector<std::string> taken;  // names holding older files before the load
  const char* link_at;             // a link to a missing "victim" planted here, or null
  std::size_t pool_limit;          // the memory guard's limit of lines; 0 for none
  const char* backup;              // the backup the first save makes; null for none
};

void PrintTo(const BackupCase& c, std::ostream* os) {
  *os << c.name;
}

class LossyLoad : public EditorTest, public ::testing::WithParamInterface<BackupCase> {};

// A document that does not hold every byte of its file would lose them at the save: the
// first save keeps the file's bytes in a backup of a free name (never over a file or
// through a link), named on row 25 as the document opens; a whole load makes none.
TEST_P(LossyLoad, TheFirstSaveKeepsTheFileInAFreeBackup) {
  const BackupCase& c = GetParam();
  std::set<std::string> names = {"t.txt"};
  for (const std::string& n : c.taken) {
    dos::testing::write_file(n, "older " + n);
    names.insert(n);
  }
  if (c.link_at != nullptr) {
    ASSERT_EQ(::symlink("victim", c.link_at), 0);
    names.insert(c.link_at);
  }
  dos::testing::write_file("t.txt", c.on_disk);
  ::chmod("t.txt", 0640);
  line_pool().set_limit(c.pool_limit);
  EXPECT_FALSE(edit("t.txt"));
  if (c.backup != nullptr) {
    const std::string notice =
        std::string("Loaded in part: the first save keeps the file as ") + c.backup;
    EXPECT_EQ(con.row_text(25), notice + repeat(' ', static_cast<int>(80 - notice.size())));
  } else {
    EXPECT_EQ(con.row_text(25), repeat(' ', 80));
  }
  EXPECT_EQ(names_in("."), names) << "a backup before the save";

  // F2 and then Esc: only the first save makes the backup.
  con.keys("x");
  ext(kF2);
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_EQ(file(), saved_form());
  if (c.backup != nullptr) {
    names.insert(c.backup);
    EXPECT_EQ(file(c.backup), c.on_disk);
    EXPECT_EQ(stat_of(c.backup).st_mode & 07777, 0640u);
  }
  EXPECT_EQ(names_in("."), names);
  for (const std::string& n : c.taken) EXPECT_EQ(file(n), "older " + n);
  if (c.link_at != nullptr) {
    EXPECT_EQ(link_target(c.link_at), "victim");
  }
  EXPECT_FALSE(std::filesystem::exists("victim"));
}

std::string lf_only_text() {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "line " + std::to_string(i) + " of a Linux text file\n";
  return s;
}

const std::string kCutLine = repeat('L', 100) + "\r\nnext\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LossyLoad,
    ::testing::Values(
        BackupCase{"CutLine", kCutLine, {}, nullptr, 0, "t.txt.bak"},
        BackupCase{"LfOnlyText", lf_only_text(), {}, nullptr, 0, "t.txt.bak"},
        BackupCase{"TextBehindCtrlZ", "a\r\nb\x1a tail\r\n", {}, nullptr, 0, "t.txt.bak"},
        BackupCase{"StoppedByTheMemoryGuard",
                   "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
                   {},
                   nullptr,
                   3,
                   "t.txt.bak"},
        BackupCase{"BakTaken", kCutLine, {"t.txt.bak"}, nullptr, 0, "t.txt.bak.1"},
        BackupCase{
            "BakAndBak1Taken", kCutLine, {"t.txt.bak", "t.txt.bak.1"}, nullptr, 0, "t.txt.bak.2"},
        BackupCase{"LinkAtBak", kCutLine, {}, "t.txt.bak", 0, "t.txt.bak.1"},
        BackupCase{"WholeLoad", "a\r\nb\r\n", {}, nullptr, 0, nullptr},
        BackupCase{"OwnCtrlZAtTheEnd", "a\r\nb\x1a", {}, nullptr, 0, nullptr},
        BackupCase{"ShortLfLinesKeptInTheLine", "a\nb\n", {}, nullptr, 0, nullptr},
        BackupCase{"LineOf79", repeat('L', 79) + "\r\n", {}, nullptr, 0, nullptr}),
    [](const ::testing::TestParamInfo<BackupCase>& info) { return info.param.name; });

// A link planted at the backup's name after row 25 named it is not written through:
// the next free name is taken, and row 25 names it.
TEST_F(EditorTest, ABackupNameTakenAfterTheLoadIsPassedOver) {
  EXPECT_FALSE(edit_contents(kCutLine));
  ASSERT_EQ(::symlink("victim", "t.txt.bak"), 0);
  key(27);
  EXPECT_TRUE(resume());
  EXPECT_FALSE(std::filesystem::exists("victim"));
  EXPECT_EQ(link_target("t.txt.bak"), "victim");
  EXPECT_EQ(file("t.txt.bak.1"), kCutLine);
  EXPECT_EQ(
      con.row_text(25).rfind("Loaded in part: the first save keeps the file as t.txt.bak.1 ", 0),
      0u)
      << con.row_text(25);
}

// The whole old text that a killed in-place save kept beside the file is named on row
// 25 at the next start, after the first screen; a name of another shape is no copy.
TEST_F(EditorTest, ACopyLeftByAKilledSaveIsNamedAtTheStart) {
  dos::testing::write_file("t.txt.old-Ab3dE9", "old text\r\n");
  dos::testing::write_file("t.txt.old-short", "x");
  EXPECT_FALSE(edit_contents("new text\x1a"));
  EXPECT_EQ(con.row_text(25).rfind("An unfinished save kept the old text in t.txt.old-Ab3dE9", 0),
            0u)
      << con.row_text(25);
}

// A backup that cannot be made stops the save: the file keeps the bytes the document
// lacks, and row 25 says why.
TEST_F(EditorTest, NoBackupNoSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  ::chmod(dir.path().c_str(), 0755);
  ::mkdir("locked", 0777);
  dos::testing::write_file("locked/t.txt", kCutLine);
  ASSERT_EQ(::chown("locked/t.txt", kNobody, kNogroup), 0);
  ::chmod("locked", 0555);  // takes no new file: neither a backup nor a temporary
  const int code = as_ordinary_user([&] {
    key(27);
    int failed = 0;
    if (edit("locked/t.txt")) failed |= 1;
    if (con.row_text(25).rfind("Not saved: locked/t.txt (no backup, Permission denied)", 0) != 0) {
      failed |= 2;
    }
    return failed;
  });
  if (code == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "1: saved, 2: another message";
  EXPECT_EQ(file("locked/t.txt"), kCutLine);
  EXPECT_EQ(names_in("locked"), std::set<std::string>{"t.txt"});
}

// --- Links, owner and group survive a save -------------------------------------------

struct SharedCase {
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool second_link;           // "other.txt" is a hard link to the file
  std::vector<gid_t> groups;  // the saver's supplementary groups
};

void PrintTo(const SharedCase& c, std::ostream* os) {
  *os << c.name;
}

class SharedFile : public EditorTest, public ::testing::WithParamInterface<SharedCase> {};

// A new file renamed over the name would part it from its other names and belong to the
// saver: the save rewrites the file itself instead. Saved by "nobody" in a directory
// that takes new files.
TEST_P(SharedFile, KeepsItsLinksOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  const SharedCase& c = GetParam();
  ::chmod(dir.path().c_str(), 0777);
  dos::testing::write_file("t.txt", "abc\r\n");
  ASSERT_EQ(::chown("t.txt", c.owner, c.group), 0);
  ::chmod("t.txt", c.mode);
  std::set<std::string> names = {"t.txt"};
  if (c.second_link) {
    ASSERT_EQ(::link("t.txt", "other.txt"), 0);
    names.insert("other.txt");
  }
  const struct stat before = stat_of("t.txt");
  const int code = as_ordinary_user(
      [&] {
        con.keys("x");
        key(27);
        return edit("t.txt") ? 0 : 1;
      },
      c.groups);
  if (code == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << con.row_text(25);
  EXPECT_EQ(file(), "xabc\x1a");
  if (c.second_link) {
    EXPECT_EQ(file("other.txt"), "xabc\x1a");
  }
  const struct stat after = stat_of("t.txt");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  EXPECT_EQ(after.st_uid, c.owner);
  EXPECT_EQ(after.st_gid, c.group);
  EXPECT_EQ(after.st_mode & 07777, c.mode);
  EXPECT_EQ(names_in("."), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFile,
    ::testing::Values(
        SharedCase{"HardLinked", kNobody, kNogroup, 0644, true, {}},
        SharedCase{"OwnedByAnotherInTheSaversGroup", kDaemon, kNogroup, 0664, false, {}},
        SharedCase{"GroupSharedWithAMember", kDaemon, kDaemon, 0664, false, {kDaemon}},
        SharedCase{"GroupSharedAndHardLinked", kDaemon, kDaemon, 0664, true, {kDaemon}},
        SharedCase{"OwnFileOfAForeignGroup", kNobody, kDaemon, 0640, false, {}}),
    [](const ::testing::TestParamInfo<SharedCase>& info) { return info.param.name; });

// --- A save in place on a full disk --------------------------------------------------

struct FullCase {
  const char* name;
  bool second_link;   // a hard link to the file: rewritten in place
  uid_t owner;        // another owner: rewritten in place
  bool locked;        // the directory takes no new file: rewritten in place
  int disk_kb;        // the directory is a tmpfs of this size; 0 for none
  rlim_t size_limit;  // RLIM_INFINITY for none
  const char* reason;
};

void PrintTo(const FullCase& c, std::ostream* os) {
  *os << c.name;
}

class FullDisk : public EditorTest, public ::testing::WithParamInterface<FullCase> {};

// A save in place that finds no room leaves the file byte for byte as it was, every name
// of it, with nothing beside it, and says so on row 25; the editing goes on.
TEST_P(FullDisk, ASaveInPlaceLeavesTheFileUnchanged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  const FullCase& c = GetParam();
  ::chmod(dir.path().c_str(), 0755);
  std::unique_ptr<dos::testing::SmallDisk> disk;
  if (c.disk_kb > 0) {
    disk = std::make_unique<dos::testing::SmallDisk>("d", c.disk_kb);
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs";
  } else {
    ::mkdir("d", 0777);
    ::chmod("d", 0777);
  }
  // 300 lines of 79 characters: about 24 KB, as are the document and its copy.
  std::string original;
  for (int i = 0; i < 300; ++i) original += repeat(static_cast<char>('a' + i % 26), 79) + "\r\n";
  dos::testing::write_file("d/t.txt", original);
  ASSERT_EQ(::chown("d/t.txt", c.owner, kNogroup), 0);
  ::chmod("d/t.txt", 0666);
  std::set<std::string> names = {"t.txt"};
  if (c.second_link) {
    ASSERT_EQ(::link("d/t.txt", "d/other.txt"), 0);
    names.insert("other.txt");
  }
  if (c.locked) ::chmod("d", 0555);
  const struct stat before = stat_of("d/t.txt");
  const int code = as_ordinary_user([&] {
    dos::testing::FileSizeLimit limit(c.size_limit);
    con.keys("x");
    key(27);
    int failed = 0;
    if (edit("d/t.txt")) failed |= 1;
    if (con.row_text(25).rfind(std::string("Not saved: d/t.txt (") + c.reason + ")", 0) != 0) {
      failed |= 2;
    }
    if (lines().front() != "x" + repeat('a', 78)) failed |= 4;
    return failed;
  });
  if (code == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "1: saved, 2: another message, 4: the document lost";
  EXPECT_EQ(file("d/t.txt"), original);
  if (c.second_link) {
    EXPECT_EQ(file("d/other.txt"), original);
  }
  const struct stat after = stat_of("d/t.txt");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, c.owner);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(names_in("d"), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(
        FullCase{"HardLinkedUnderASizeLimit", true, kNobody, false, 0, 1000, "File too large"},
        FullCase{"AnothersFileUnderASizeLimit", false, kDaemon, false, 0, 1000, "File too large"},
        FullCase{"LockedDirectoryUnderASizeLimit", false, kNobody, true, 0, 1000, "File too large"},
        // 64 KB: the file and the new text beside it take 48, the copy of the old text
        // finds 16.
        FullCase{"AnothersFileOnAFullDisk", false, kDaemon, false, 64, RLIM_INFINITY,
                 "No space left on device"},
        FullCase{"HardLinkedOnAFullDisk", true, kNobody, false, 40, RLIM_INFINITY,
                 "No space left on device"}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return info.param.name; });

// --- The file changed on disk since the load ------------------------------------------

struct ChangeCase {
  const char* name;
  const char* at_load;      // the file's bytes at the load; null for no file
  void (*change)();         // what another process does to the name while it is edited
  const char* link_target;  // the link the change leaves at t.txt, or null
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

// The changes are made as another user would make them: the link is that user's.
void plant_link(const char* target) {
  ::unlink("t.txt");
  ASSERT_EQ(::symlink(target, "t.txt"), 0);
  [[maybe_unused]] int rc = ::lchown("t.txt", kNobody, kNogroup);
}

class ChangedOnDisk : public EditorTest, public ::testing::WithParamInterface<ChangeCase> {};

// What stands at the name is not what the load found: the first save writes nothing
// (no byte, no link followed, nothing created at a link's target) and row 25 says so;
// the second writes the document over the name itself, a plain file of the saver's.
// A root-only file behind a planted link is never touched.
TEST_P(ChangedOnDisk, OnlyTheSecondSaveWritesOverIt) {
  const ChangeCase& c = GetParam();
  dos::testing::write_file("victim", "root's secret");
  ::chmod("victim", 0600);
  if (c.at_load != nullptr) dos::testing::write_file("t.txt", c.at_load);
  con.keys("new");
  EXPECT_FALSE(edit("t.txt"));
  c.change();
  const std::string on_disk = c.link_target == nullptr ? file() : std::string();
  const std::set<std::string> names = names_in(".");
  key(27);
  EXPECT_FALSE(resume());
  EXPECT_EQ(con.row_text(25).rfind("t.txt changed on disk: Esc/F2 again saves over it, "
                                   "Ctrl-C quits unsaved ",
                                   0),
            0u)
      << con.row_text(25);
  EXPECT_EQ(names_in("."), names);
  if (c.link_target != nullptr) {
    EXPECT_EQ(link_target("t.txt"), c.link_target);
  } else {
    EXPECT_EQ(file(), on_disk);
  }
  EXPECT_EQ(file("victim"), "root's secret");

  key(27);
  EXPECT_TRUE(resume());
  const struct stat now = stat_of("t.txt");
  EXPECT_TRUE(S_ISREG(now.st_mode));
  EXPECT_EQ(file(), saved_form());
  EXPECT_EQ(lines().front().substr(0, 3), "new");
  EXPECT_EQ(file("victim"), "root's secret");
  EXPECT_EQ(stat_of("victim").st_nlink, 1u);
  EXPECT_FALSE(std::filesystem::exists("created"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedOnDisk,
    ::testing::Values(
        ChangeCase{"AppendedTo", "abc\r\n",
                   [] {
                     std::FILE* f = std::fopen("t.txt", "ab");
                     std::fputs("appended\r\n", f);
                     std::fclose(f);
                   },
                   nullptr},
        ChangeCase{"ReplacedByAnotherFile", "abc\r\n",
                   [] {
                     dos::testing::write_file("other", "abc\r\n");
                     ::rename("other", "t.txt");
                   },
                   nullptr},
        ChangeCase{"RewrittenWithItsSizeAndTimeKept", "abc\r\n",
                   [] {
                     const struct stat before = stat_of("t.txt");
                     std::FILE* f = std::fopen("t.txt", "r+b");
                     std::fputs("XYZ", f);
                     std::fclose(f);
                     const struct timespec times[2] = {before.st_atim, before.st_mtim};
                     ::utimensat(AT_FDCWD, "t.txt", times, 0);
                   },
                   nullptr},
        ChangeCase{"SwappedForALinkToARootOnlyFile", "abc\r\n", [] { plant_link("victim"); },
                   "victim"},
        ChangeCase{"SwappedForADanglingLink", "abc\r\n", [] { plant_link("created"); }, "created"},
        ChangeCase{"ALinkWhereThereWasNoFile", nullptr, [] { plant_link("victim"); }, "victim"},
        ChangeCase{"ADanglingLinkWhereThereWasNoFile", nullptr, [] { plant_link("created"); },
                   "created"},
        ChangeCase{"CreatedWhereThereWasNone", nullptr,
                   [] { dos::testing::write_file("t.txt", "someone's\r\n"); }, nullptr}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// Nothing changed: a save, another save and the end write the file without a word,
// also after another program has only read it; a link that stood at the name at the
// load is written through each time.
TEST_F(EditorTest, AnUnchangedNameIsSavedWithoutAWord) {
  for (const char* name : {"t.txt", "link.txt"}) {
    release_document();
    dos::testing::write_file("t.txt", "abc\r\n");
    std::filesystem::remove("link.txt");
    std::filesystem::create_symlink("t.txt", "link.txt");
    con.keys("x");
    ext(kF2);
    con.keys("y");
    ext(kF2);
    EXPECT_FALSE(edit(name));
    EXPECT_EQ(file(), "xyabc\x1a") << name;
    dos::testing::read_file("t.txt");
    key(27);
    EXPECT_TRUE(resume());
    EXPECT_EQ(con.row_text(25), repeat(' ', 80)) << name;
    EXPECT_EQ(link_target("link.txt"), "t.txt");
  }
}

// A change after the save that was told of it is told again: the saved file is what
// the editor knows from then on.
TEST_F(EditorTest, AChangeAfterASaveOverIsToldAgain) {
  con.keys("x");
  EXPECT_FALSE(edit_contents("abc\r\n"));
  dos::testing::write_file("t.txt", "first change\r\n");
  ext(kF2, 2);
  EXPECT_FALSE(resume());
  EXPECT_EQ(file(), "xabc\x1a");
  dos::testing::write_file("t.txt", "second change\r\n");
  ext(kF2);
  EXPECT_FALSE(resume());
  EXPECT_EQ(file(), "second change\r\n");
  EXPECT_EQ(con.row_text(25).rfind("t.txt changed on disk", 0), 0u);
}

// Another user has taken NAME.bak to NAME.bak.9: the backup gets a new name with a
// random part, which row 25 names, and the taken names keep their files.
TEST_F(EditorTest, ABackupPastTheTakenNamesGetsARandomName) {
  std::set<std::string> names = {"t.txt"};
  for (int n = 0; n <= 9; ++n) {
    const std::string taken = n == 0 ? "t.txt.bak" : "t.txt.bak." + std::to_string(n);
    if (n % 2 == 0) {
      dos::testing::write_file(taken, "another user's");
    } else {
      ASSERT_EQ(::symlink("victim", taken.c_str()), 0);
    }
    [[maybe_unused]] int rc = ::lchown(taken.c_str(), kNobody, kNogroup);
    names.insert(taken);
  }
  EXPECT_FALSE(edit_contents(kCutLine));
  EXPECT_EQ(con.row_text(25).rfind("Loaded in part: the first save keeps the file as "
                                   "t.txt.bak.XXXXXX ",
                                   0),
            0u)
      << con.row_text(25);
  key(27);
  EXPECT_TRUE(resume());
  std::set<std::string> added;
  for (const std::string& n : names_in(".")) {
    if (names.count(n) == 0) added.insert(n);
  }
  ASSERT_EQ(added.size(), 1u);
  const std::string backup = *added.begin();
  ASSERT_EQ(backup.size(), std::string("t.txt.bak.XXXXXX").size()) << backup;
  EXPECT_EQ(backup.rfind("t.txt.bak.", 0), 0u);
  for (char ch : backup.substr(10)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)));
  EXPECT_EQ(file(backup), kCutLine);
  EXPECT_EQ(
      con.row_text(25).rfind("Loaded in part: the first save keeps the file as " + backup + " ", 0),
      0u)
      << con.row_text(25);
  EXPECT_FALSE(std::filesystem::exists("victim"));
  EXPECT_EQ(file("t.txt.bak.8"), "another user's");
}

// --- The rescue copy -----------------------------------------------------------------

struct RescueCase {
  const char* name;
  std::vector<std::string> older;  // earlier rescues, kept
  const char* symlink_to;          // a symbolic link at t.txt.save to this, or null
  bool hard_link;                  // t.txt.save is a hard link to "victim"
  const char* copy;                // where the copy goes
};

void PrintTo(const RescueCase& c, std::ostream* os) {
  *os << c.name;
}

class RescueName : public EditorTest, public ::testing::WithParamInterface<RescueCase> {};

// The rescue copy is always a new file: an earlier rescue stays, a link planted at the
// name keeps its target untouched (and a dangling one creates none); the next free
// NAME.save.N gets the copy.
TEST_P(RescueName, TheCopyGoesToAFreeName) {
  const RescueCase& c = GetParam();
  dos::testing::write_file("victim", "victim's bytes");
  ::chmod("victim", 0600);
  std::set<std::string> names = {"t.txt", "victim", c.copy};
  for (const std::string& n : c.older) {
    dos::testing::write_file(n, "older " + n);
    names.insert(n);
  }
  if (c.symlink_to != nullptr) {
    ASSERT_EQ(::symlink(c.symlink_to, "t.txt.save"), 0);
  }
  if (c.hard_link) {
    ASSERT_EQ(::link("victim", "t.txt.save"), 0);
  }
  if (c.symlink_to != nullptr || c.hard_link) names.insert("t.txt.save");
  con.keys("x");
  key(dos::kSignalKey + SIGHUP);
  try {
    edit_contents("abc\r\n");
    ADD_FAILURE() << "the signal did not end the editing";
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 128 + SIGHUP);
  }
  EXPECT_EQ(file(c.copy), "xabc\x1a");
  EXPECT_EQ(stat_of(c.copy).st_nlink, 1u);
  EXPECT_EQ(file("victim"), "victim's bytes");
  for (const std::string& n : c.older) EXPECT_EQ(file(n), "older " + n);
  if (c.symlink_to != nullptr) {
    EXPECT_EQ(link_target("t.txt.save"), c.symlink_to);
  }
  EXPECT_EQ(file(), "abc\r\n");
  EXPECT_EQ(names_in("."), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueName,
    ::testing::Values(
        RescueCase{"Free", {}, nullptr, false, "t.txt.save"},
        RescueCase{"OlderRescue", {"t.txt.save"}, nullptr, false, "t.txt.save.1"},
        RescueCase{
            "TwoOlderRescues", {"t.txt.save", "t.txt.save.1"}, nullptr, false, "t.txt.save.2"},
        RescueCase{"SymlinkToAFile", {}, "victim", false, "t.txt.save.1"},
        RescueCase{"DanglingSymlink", {}, "created", false, "t.txt.save.1"},
        RescueCase{"HardLink", {}, nullptr, true, "t.txt.save.1"}),
    [](const ::testing::TestParamInfo<RescueCase>& info) { return info.param.name; });

// --- A rescue copy that finds no room -------------------------------------------------

struct CutRescueCase {
  const char* name;
  std::vector<std::string> older;  // files at these names before the signal
  rlim_t size_limit;
  const char* kept;  // the name the cut copy is kept under; null for none
};

void PrintTo(const CutRescueCase& c, std::ostream* os) {
  *os << c.name;
}

class CutRescue : public EditorTest, public ::testing::WithParamInterface<CutRescueCase> {};

// A copy that could not be written whole says so by its name, NAME.save.partial (or
// NAME.save.N.partial), never over an older file; one that took nothing leaves no file.
TEST_P(CutRescue, IsKeptAsPartialAndNothingElseIsLeft) {
  const CutRescueCase& c = GetParam();
  std::set<std::string> names = {"t.txt"};
  for (const std::string& n : c.older) {
    dos::testing::write_file(n, "older " + n);
    names.insert(n);
  }
  if (c.kept != nullptr) names.insert(c.kept);
  std::string contents;
  for (int i = 0; i < 100; ++i) contents += repeat('a', 60) + "\r\n";
  con.keys("x");
  key(dos::kSignalKey + SIGHUP);
  dos::testing::write_file("t.txt", contents);
  {
    dos::testing::FileSizeLimit limit(c.size_limit);
    EXPECT_THROW(edit("t.txt"), dos::ProgramExit);
  }
  EXPECT_EQ(names_in("."), names);
  if (c.kept != nullptr) {
    EXPECT_EQ(file(c.kept), ("x" + contents).substr(0, c.size_limit));
  }
  for (const std::string& n : c.older) EXPECT_EQ(file(n), "older " + n);
  EXPECT_EQ(file(), contents);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutRescue,
    ::testing::Values(
        CutRescueCase{"Free", {}, 1000, "t.txt.save.partial"},
        CutRescueCase{"AfterAnOlderRescue", {"t.txt.save"}, 1000, "t.txt.save.1.partial"},
        CutRescueCase{"AnOlderPartialStays", {"t.txt.save.partial"}, 1000, "t.txt.save.1.partial"},
        CutRescueCase{"NothingWritten", {}, 0, nullptr}),
    [](const ::testing::TestParamInfo<CutRescueCase>& info) { return info.param.name; });

// A hangup that finds the editor at a key wait writes the copy in the signal handler;
// the console then calls the hangup handler too. Only the first tries: after a copy cut
// short there is no second, empty NAME.save.1.
class HangupThenSignalKey : public dos::ConsoleBackend {
 public:
  void present(const dos::ScreenState&) override {}
  int wait_key() override {
    ::raise(SIGHUP);
    return dos::kSignalKey + SIGHUP;
  }
  bool break_pending() override { return false; }
  void beep() override {}
  void sound(int) override {}
  void no_sound() override {}
  void delay(int) override {}
  void suspend() override {}
  void resume() override {}
  void clear_normal_screen(std::uint8_t) override {}
  void plain_normal_screen() override {}
};

TEST_F(EditorTest, ACutRescueCopyIsTriedOnce) {
  std::string contents;
  for (int i = 0; i < 100; ++i) contents += repeat('a', 60) + "\r\n";
  con.keys("x");
  EXPECT_FALSE(edit_contents(contents));
  EXPECT_EXIT(
      {
        dos::testing::FileSizeLimit limit(1000);
        dos::signals::watch_ends();
        arm_rescue(rescue_path_for("t.txt"));
        dos::Console hung_up(std::make_unique<HangupThenSignalKey>());
        dos::set_console(&hung_up);
        try {
          read_key_waiting();
        } catch (const dos::ProgramExit&) {
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(names_in("."), (std::set<std::string>{"t.txt", "t.txt.save.partial"}));
  EXPECT_EQ(file("t.txt.save.partial"), ("x" + contents).substr(0, 1000));
}

}  // namespace
}  // namespace editor
