// The work directory on the real file system (under Wine in the test trees).
#include "installer/work_directory.hpp"

#include <windows.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "installer/remove_tree.hpp"
#include "installer/windows_tree_file_system.hpp"
#include "installer/work_directory_path.hpp"
#include "tests/support/file_io.hpp"
#include "tests/support/message_box_watcher.hpp"
#include "tests/support/scoped_env_var.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/host_file_system.hpp"
#include "plinth/unique_resource.hpp"

namespace {

// remove_tree over the Windows file system, confined to the directory at `path`.
bool remove_tree(const std::wstring& path) {
  const std::optional<file_location> location = directory_location(path);
  if (!location) return false;
  windows_tree_file_system file_system(*location);
  return remove_tree(path, file_system);
}

// A directory creator that runs the given call.
template <class call>
class creator_from : public directory_creator {
 public:
  explicit creator_from(call create) : m_create(std::move(create)) {}
  bool create(const std::wstring& path, void* security_descriptor) const override {
    return m_create(path, security_descriptor);
  }

 private:
  call m_create;
};

using test_support::directory_entries;
using test_support::file_exists;
using test_support::is_directory;
using test_support::write_file;

// The test's paths are ASCII: the same in both forms.
std::wstring w(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::string n(const std::wstring& ascii) {
  std::string narrow;
  for (wchar_t c : ascii) narrow += static_cast<char>(c);
  return narrow;
}

bool is_empty_directory(const std::string& path) {
  return is_directory(path) && directory_entries(path).empty();
}

std::string current_directory() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof(buffer), buffer);
  return buffer;
}

// Puts the test's current directory back, whatever a test moved it to.
class current_directory_restorer {
 public:
  current_directory_restorer() : m_saved(current_directory()) {}
  ~current_directory_restorer() { SetCurrentDirectoryA(m_saved.c_str()); }

 private:
  std::string m_saved;
};

// Makes the empty directory `link` a junction (mount point) to `target`; false where the file
// system cannot (Wine 8 answers ERROR_NOT_SUPPORTED).
bool make_junction(const std::string& link, const std::string& target) {
  struct mount_point_buffer {
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
    WCHAR paths[512];
  };
  plinth::unique_handle directory(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                    nullptr));
  if (!directory) return false;
  const std::wstring substitute = L"\\??\\" + std::wstring(target.begin(), target.end());
  const std::wstring print(target.begin(), target.end());
  mount_point_buffer buffer = {};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substitute_length = static_cast<USHORT>(substitute.size() * sizeof(WCHAR));
  buffer.print_offset = static_cast<USHORT>(buffer.substitute_length + sizeof(WCHAR));
  buffer.print_length = static_cast<USHORT>(print.size() * sizeof(WCHAR));
  std::memcpy(buffer.paths, substitute.c_str(), buffer.substitute_length);
  std::memcpy(reinterpret_cast<char*>(buffer.paths) + buffer.print_offset, print.c_str(), buffer.print_length);
  buffer.data_length = static_cast<USHORT>(8 + buffer.print_offset + buffer.print_length + sizeof(WCHAR));
  DWORD returned = 0;
  return DeviceIoControl(directory.get(), FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.data_length, nullptr, 0,
                         &returned, nullptr) != 0;
}

bool is_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class work_directory_test : public ::testing::Test {
 protected:
  test_support::temp_dir m_temp{"kestor-work"};
  // The temporary directory as the system reports it, with its trailing backslash.
  const std::string m_temp_path = m_temp.path() + "\\";
};

TEST_F(work_directory_test, temp_path_is_the_systems) {
  test_support::scoped_env_var tmp("TMP", m_temp.path());
  const plinth::result<std::wstring> temp = read_temp_path();
  EXPECT_EQ(temp.value_or(L""), w(m_temp_path));
  EXPECT_EQ(temp.error(), 0u);
}

TEST_F(work_directory_test, is_named_after_its_first_number_and_made_empty) {
  const std::string work = n(make_work_directory_in(w(m_temp_path), 1765450000, true).path());
  EXPECT_EQ(work, m_temp_path + "TVN1765450000\\");
  EXPECT_TRUE(is_empty_directory(work));
}

TEST_F(work_directory_test, an_existing_directory_is_never_reused) {
  // One planted beforehand, one made by another run that drew the number just before.
  CreateDirectoryA((m_temp_path + "TVN500").c_str(), nullptr);
  write_file(m_temp_path + "TVN500\\setup.exe", "planted");
  CreateDirectoryA((m_temp_path + "TVN501").c_str(), nullptr);

  const std::string work = n(make_work_directory_in(w(m_temp_path), 500, true).path());
  EXPECT_EQ(work, m_temp_path + "TVN502\\");
  EXPECT_TRUE(is_empty_directory(work));
  EXPECT_EQ(test_support::read_file(m_temp_path + "TVN500\\setup.exe"), "planted");
}

TEST_F(work_directory_test, the_number_after_the_largest_wraps_to_the_smallest) {
  const std::int32_t last = std::numeric_limits<std::int32_t>::max();
  CreateDirectoryA((m_temp_path + "TVN2147483647").c_str(), nullptr);
  EXPECT_EQ(n(make_work_directory_in(w(m_temp_path), last, true).path()), m_temp_path + "TVN-2147483648\\");
}

TEST_F(work_directory_test, gives_up_when_no_new_directory_can_be_made) {
  // TVN7 to TVN9 are taken, and every name after them answers as taken too: the names tried
  // stop at the limit, and none is made.
  for (const char* name : {"TVN7", "TVN8", "TVN9"}) CreateDirectoryA((m_temp_path + name).c_str(), nullptr);
  int tried = 0;
  const creator_from all_taken([&tried](const std::wstring& path, void* descriptor) {
    ++tried;
    if (is_directory(n(path))) return system_directory_creator().create(path, descriptor);
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  });
  EXPECT_FALSE(make_work_directory_in(w(m_temp_path), 7, true, all_taken).valid());
  EXPECT_EQ(tried, work_directory_tries);
  EXPECT_FALSE(file_exists(m_temp_path + "TVN10"));

  // A temporary "directory" that is a file: no name can work, so none is tried after the first.
  write_file(m_temp_path + "plain-file", "");
  EXPECT_FALSE(make_work_directory_in(w(m_temp_path + "plain-file\\"), 1, true).valid());
}

TEST_F(work_directory_test, runs_draw_random_names_that_cannot_be_planted_in_advance) {
  test_support::scoped_env_var tmp("TMP", m_temp.path());
  std::set<std::string> names;
  for (int run = 0; run < 8; ++run) {
    const held_directory work = make_work_directory(true);
    ASSERT_TRUE(work.valid());
    EXPECT_TRUE(std::regex_match(n(work.path()), std::regex(std::regex_replace(m_temp_path, std::regex(R"(\\)"), R"(\\)") +
                                                         R"(TVN[0-9]+\\)")))
        << n(work.path());
    EXPECT_TRUE(is_directory(n(work.path())));
    names.insert(n(work.path()));
  }
  // Eight draws of 31 bits that are not all different, or that count up, are no random draws.
  EXPECT_EQ(names.size(), 8u);
}

TEST_F(work_directory_test, without_a_temporary_directory_says_so_and_uses_c_temp) {
  const auto clean = [] {
    remove_tree(L"C:\\Temp\\TVN1765450000\\");
    remove_tree(L"C:\\Temp\\TVN1765450001\\");
  };
  clean();
  for (const bool silent : {false, true}) {
    test_support::message_box_watcher watcher;
    const std::string work = n(make_work_directory_in(L"", 1765450000, silent).path());
    ASSERT_TRUE(watcher.settle());
    EXPECT_EQ(work, std::string("C:\\Temp\\") + (silent ? "TVN1765450001\\" : "TVN1765450000\\"));
    EXPECT_TRUE(is_directory(work));
    const std::vector<test_support::message_box> expected =
        silent ? std::vector<test_support::message_box>{}
               : std::vector<test_support::message_box>{{"GetTempPath failed", "Unable to get Temporary Directory", 0}};
    EXPECT_EQ(watcher.boxes(), expected) << (silent ? "silent" : "not silent");
  }
  clean();
}

TEST_F(work_directory_test, leaving_moves_to_the_parent_and_removes_the_directory) {
  const current_directory_restorer restorer;
  held_directory held = make_work_directory_in(w(m_temp_path), 42, true);
  const std::string work = n(held.path());
  write_file(work + "payload.exe", "x");
  ASSERT_TRUE(CreateDirectoryA((work + ".cache").c_str(), nullptr));
  write_file(work + ".cache\\state", "x");
  ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));

  leave_work_directory(held);
  EXPECT_EQ(current_directory(), m_temp.path());
  EXPECT_FALSE(file_exists(work));
  EXPECT_TRUE(is_directory(m_temp.path()));
}

// What a payload leaves behind may have names the ANSI code page cannot hold and paths longer than
// the narrow calls take; all of it goes.
TEST_F(work_directory_test, leaving_removes_any_name_at_any_length) {
  const current_directory_restorer restorer;
  held_directory held = make_work_directory_in(w(m_temp_path), 43, true);
  ASSERT_TRUE(held.valid());
  std::wstring deep = held.path() + L"\u0414\u0438\u043c\u0430";
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  while (deep.size() < 300) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  for (const std::wstring& file : {held.path() + L"\u015cam.txt", deep + L"\\\u0414\u0438\u043c\u0430.txt"}) {
    const plinth::unique_handle made(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(made.valid());
  }
  const std::wstring work = held.path();
  leave_work_directory(held);
  EXPECT_EQ(GetFileAttributesW(work.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A link put into the work directory from the Linux side, which Wine opens as its target even
// when asked for the link itself: the clean-up must not delete the target, outside the work
// directory.
TEST_F(work_directory_test, leaving_spares_what_a_planted_link_leads_to) {
  const current_directory_restorer restorer;
  const std::string target = m_temp_path + "precious.txt";
  write_file(target, "precious");
  held_directory held = make_work_directory_in(w(m_temp_path), 44, true);
  ASSERT_TRUE(held.valid());
  write_file(n(held.path()) + "payload.exe", "x");
  const test_support::symbolic_link link(n(held.path()) + "planted.txt", target);
  const std::string work = n(held.path());
  leave_work_directory(held);
  EXPECT_EQ(test_support::read_file(target), "precious");
  EXPECT_FALSE(file_exists(work + "payload.exe"));
}

// Right under a drive root the parent is "C:", which names the drive's current directory: the
// work directory itself. Leaving has to go to the root instead.
TEST_F(work_directory_test, leaving_a_directory_under_a_drive_root_goes_to_the_root) {
  const current_directory_restorer restorer;
  held_directory held = make_work_directory_in(L"C:\\", GetTickCount() & 0x7fffffff, true);
  const std::string work = n(held.path());
  ASSERT_EQ(parent_directory(work), "C:");
  ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));

  leave_work_directory(held);
  EXPECT_EQ(current_directory(), "C:\\");
  EXPECT_FALSE(file_exists(work));
}

TEST_F(work_directory_test, remove_tree_deletes_what_it_can_and_keeps_the_rest) {
  const std::string root = m_temp_path + "tree";
  for (const char* dir : {"", "\\a", "\\a\\b", "\\a\\empty", "\\.svn"}) {
    ASSERT_TRUE(CreateDirectoryA((root + dir).c_str(), nullptr)) << dir;
  }
  for (const char* file : {"\\setup.exe", "\\.profile", "\\a\\b\\data.cab", "\\.svn\\entries"}) {
    write_file(root + file, "x");
  }
  write_file(root + "\\a\\read-only.txt", "x");
  SetFileAttributesA((root + "\\a\\read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_FALSE(remove_tree(w(root + "/")));
  // The read-only file stays with the directories above it; a dot-directory goes like any other.
  for (const char* left : {"", "\\a", "\\a\\read-only.txt"}) {
    EXPECT_TRUE(file_exists(root + left)) << left;
  }
  for (const char* gone : {"\\setup.exe", "\\.profile", "\\a\\b", "\\a\\empty", "\\.svn"}) {
    EXPECT_FALSE(file_exists(root + gone)) << gone;
  }

  SetFileAttributesA((root + "\\a\\read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(remove_tree(w(root)));
  EXPECT_FALSE(file_exists(root));
  EXPECT_FALSE(remove_tree(w(root)));
}

// The walk itself is tested with links over a stand-in file system; this checks the Windows
// listing reports them, where the system under the test can make them.
TEST_F(work_directory_test, remove_tree_unlinks_linked_directories_without_entering_them) {
  const std::string target = m_temp_path + "precious";
  const std::string work = m_temp_path + "TVN1";
  ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
  write_file(target + "\\keep.txt", "x");
  ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((work + "\\junction").c_str(), nullptr));

  const bool junction = make_junction(work + "\\junction", target) && is_link(work + "\\junction");
  const bool symlink = CreateSymbolicLinkA((work + "\\symlink").c_str(), target.c_str(),
                                           SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                       is_link(work + "\\symlink");
  if (!junction && !symlink) GTEST_SKIP() << "this file system makes neither junctions nor directory links";

  EXPECT_TRUE(remove_tree(w(work + "\\")));
  EXPECT_FALSE(file_exists(work));
  EXPECT_EQ(test_support::read_file(target + "\\keep.txt"), "x");
}


// The descriptor the directory is created with: owner and full control for SYSTEM and the
// administrators only, nothing inherited, everything below inheriting it. (Wine keeps no security
// descriptors, so what it does on Windows rests on this text.)
TEST_F(work_directory_test, is_created_for_system_and_administrators_only) {
  std::vector<std::string> descriptors;
  const creator_from recording([&descriptors](const std::wstring& path, void* descriptor) {
    char* text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
      descriptors.push_back(text);
      LocalFree(text);
    }
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
  });
  ASSERT_TRUE(make_work_directory_in(w(m_temp_path), 1, true, recording).valid());
  ASSERT_EQ(descriptors.size(), 1u);
  // The system may spell full control as "FA" or as its mask.
  const std::string spelled = std::regex_replace(descriptors[0], std::regex("0x1f01ff"), "FA");
  EXPECT_EQ(spelled, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  EXPECT_STREQ(work_directory_security_descriptor, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
}

// Between its creation and its opening another process put something else under the name: a
// file, or a link to a directory elsewhere (made from the Linux side, as Wine cannot). The name is
// passed over and the next one used.
TEST_F(work_directory_test, a_name_that_is_not_the_directory_made_is_passed_over) {
  const std::string elsewhere = m_temp_path + "elsewhere";
  ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
  test_support::symbolic_link link;
  const creator_from swapping([&](const std::wstring& wide_path, void*) {
    const std::string path = n(wide_path);
    const std::string bare = path.substr(0, path.size() - 1);
    if (bare == m_temp_path + "TVN10") return write_file(bare, "planted"), true;
    if (bare == m_temp_path + "TVN11") return link = test_support::symbolic_link(bare, elsewhere), true;
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  });
  const held_directory work = make_work_directory_in(w(m_temp_path), 10, true, swapping);
  EXPECT_EQ(n(work.path()), m_temp_path + "TVN12\\");
  EXPECT_TRUE(directory_entries(elsewhere).empty());
}

// While the run holds its directory, nobody can rename or delete it (and so put a link in its
// place for the clean-up to follow).
TEST_F(work_directory_test, a_held_directory_cannot_be_renamed_or_deleted) {
  held_directory held = make_work_directory_in(w(m_temp_path), 20, true);
  ASSERT_TRUE(held.valid());
  const std::string bare = n(held.path()).substr(0, held.path().size() - 1);
  EXPECT_FALSE(MoveFileA(bare.c_str(), (m_temp_path + "moved").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(bare.c_str()));
  EXPECT_TRUE(is_directory(n(held.path())));
  EXPECT_TRUE(held.remove());
  EXPECT_FALSE(file_exists(bare));
}

// The directory is removed only while it is still the one held. Here its name is freed from the
// Linux side, which no Windows sharing rule stops, and taken by another directory, empty, so that
// nothing but that check keeps the removal from deleting it.
TEST_F(work_directory_test, removal_spares_a_directory_that_took_the_name) {
  held_directory held = make_work_directory_in(w(m_temp_path), 30, true);
  ASSERT_TRUE(held.valid());
  const std::string bare = n(held.path()).substr(0, held.path().size() - 1);
  test_support::host_rename(bare, m_temp_path + "moved");
  ASSERT_TRUE(CreateDirectoryA(bare.c_str(), nullptr));

  EXPECT_FALSE(held.remove());
  EXPECT_TRUE(is_directory(bare));
}

}  // namespace
