// The walk of remove_tree over an in-memory file system, where links can be made on every
// platform (Wine cannot make junctions or directory symbolic links).
#include "installer/remove_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class fake_file_system : public tree_file_system {
 public:
  void add_directory(const std::wstring& path) { m_nodes[key(path)] = {node::directory, false, {}}; }
  void add_file(const std::wstring& path, bool read_only = false) {
    m_nodes[key(path)] = {node::file, read_only, {}};
  }
  // A directory link (junction or symbolic link) at `path` pointing to `target`.
  void add_link(const std::wstring& path, const std::wstring& target) {
    m_nodes[key(path)] = {node::link, false, key(target)};
  }

  std::set<std::wstring> paths() const {
    std::set<std::wstring> out;
    for (const auto& [path, n] : m_nodes) out.insert(path);
    return out;
  }
  const std::vector<std::wstring>& listed() const { return m_listed; }

  // A directory that exists, and that its parent's listing shows, but that cannot be listed
  // itself (its access list refuses it, or the listing fails half-way).
  void deny_listing(const std::wstring& path) { m_unlistable.insert(key(path)); }

  std::optional<std::vector<directory_entry>> list(const std::wstring& directory) override {
    m_listed.push_back(directory);
    std::wstring dir = key(directory);
    auto it = m_nodes.find(dir);
    if (it == m_nodes.end() || m_unlistable.count(dir) != 0) return std::nullopt;
    if (it->second.kind == node::link) dir = it->second.target;  // listing goes through a link
    if (m_nodes.count(dir) == 0 || m_nodes.at(dir).kind == node::file) return std::nullopt;
    std::vector<directory_entry> entries = {{L".", true, false}, {L"..", true, false}};
    for (const auto& [path, n] : m_nodes) {
      if (path.size() <= dir.size() + 1 || path.compare(0, dir.size() + 1, dir + L"\\") != 0) continue;
      const std::wstring name = path.substr(dir.size() + 1);
      if (name.find(L'\\') != std::wstring::npos) continue;
      entries.push_back({name, n.kind != node::file, n.kind == node::link});
    }
    return entries;
  }

  bool delete_file(const std::wstring& path) override {
    auto it = m_nodes.find(key(path));
    if (it == m_nodes.end() || it->second.kind != node::file || it->second.read_only) return false;
    m_nodes.erase(it);
    return true;
  }

  bool remove_directory(const std::wstring& path) override {
    const std::wstring k = key(path);
    auto it = m_nodes.find(k);
    if (it == m_nodes.end() || it->second.kind == node::file) return false;
    if (it->second.kind == node::directory) {
      for (const auto& [p, n] : m_nodes) {
        if (p.compare(0, k.size() + 1, k + L"\\") == 0) return false;  // not empty
      }
    }
    m_nodes.erase(it);
    return true;
  }

 private:
  struct node {
    enum kind_t { file, directory, link } kind;
    bool read_only;
    std::wstring target;
  };

  // Either separator, with or without a trailing one, names the same node.
  static std::wstring key(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
  }

  std::map<std::wstring, node> m_nodes;
  std::set<std::wstring> m_unlistable;
  std::vector<std::wstring> m_listed;
};

// A work directory with nested directories, files (one named like a dot-directory) and, beside
// it, a directory it must not touch.
fake_file_system sample() {
  fake_file_system fs;
  fs.add_directory(L"C:\\Temp");
  fs.add_directory(L"C:\\Temp\\TVN1");
  fs.add_file(L"C:\\Temp\\TVN1\\setup.exe");
  fs.add_file(L"C:\\Temp\\TVN1\\.profile");
  fs.add_directory(L"C:\\Temp\\TVN1\\a");
  fs.add_directory(L"C:\\Temp\\TVN1\\a\\b");
  fs.add_file(L"C:\\Temp\\TVN1\\a\\b\\data.cab");
  fs.add_directory(L"C:\\Temp\\TVN1\\a\\empty");
  fs.add_directory(L"C:\\Precious");
  fs.add_file(L"C:\\Precious\\keep.txt");
  return fs;
}

const std::set<std::wstring> outside = {L"C:\\Temp", L"C:\\Precious", L"C:\\Precious\\keep.txt"};

TEST(remove_tree, removes_a_nested_tree_with_either_separator) {
  for (const std::wstring path : {L"C:\\Temp\\TVN1\\", L"C:\\Temp\\TVN1", L"C:\\Temp\\TVN1/"}) {
    fake_file_system fs = sample();
    EXPECT_TRUE(remove_tree(path, fs)) << path;
    EXPECT_EQ(fs.paths(), outside) << path;
  }
}

TEST(remove_tree, what_cannot_be_deleted_keeps_the_directories_above_it) {
  fake_file_system fs = sample();
  fs.add_file(L"C:\\Temp\\TVN1\\a\\b\\locked.msi", true);
  EXPECT_FALSE(remove_tree(L"C:\\Temp\\TVN1\\", fs));
  std::set<std::wstring> left = outside;
  left.insert({L"C:\\Temp\\TVN1", L"C:\\Temp\\TVN1\\a", L"C:\\Temp\\TVN1\\a\\b", L"C:\\Temp\\TVN1\\a\\b\\locked.msi"});
  EXPECT_EQ(fs.paths(), left);
}

// A payload that makes L".cache" or L"..data" beside itself must not leave the work directory
// behind; only L"." and L".." themselves are passed over.
TEST(remove_tree, directories_whose_names_begin_with_a_dot_are_removed_too) {
  fake_file_system fs = sample();
  fs.add_directory(L"C:\\Temp\\TVN1\\.cache");
  fs.add_file(L"C:\\Temp\\TVN1\\.cache\\x");
  fs.add_directory(L"C:\\Temp\\TVN1\\a\\..data");
  EXPECT_TRUE(remove_tree(L"C:\\Temp\\TVN1\\", fs));
  EXPECT_EQ(fs.paths(), outside);
}

TEST(remove_tree, contents_alone_leave_the_directory_itself) {
  fake_file_system fs = sample();
  EXPECT_TRUE(remove_tree_contents(L"C:\\Temp\\TVN1", fs));
  std::set<std::wstring> left = outside;
  left.insert(L"C:\\Temp\\TVN1");
  EXPECT_EQ(fs.paths(), left);
  EXPECT_FALSE(remove_tree_contents(L"C:\\Temp\\missing\\", fs));
}

TEST(remove_tree, a_linked_directory_is_unlinked_not_emptied) {
  fake_file_system fs = sample();
  fs.add_link(L"C:\\Temp\\TVN1\\a\\junction", L"C:\\Precious");
  fs.add_link(L"C:\\Temp\\TVN1\\symlink", L"C:\\Precious");
  EXPECT_TRUE(remove_tree(L"C:\\Temp\\TVN1\\", fs));
  EXPECT_EQ(fs.paths(), outside);
  for (const std::wstring& listed : fs.listed()) {
    EXPECT_EQ(listed.find(L"junction"), std::wstring::npos);
    EXPECT_EQ(listed.find(L"symlink"), std::wstring::npos);
  }
}

TEST(remove_tree, nothing_happens_without_a_listing) {
  fake_file_system fs = sample();
  EXPECT_FALSE(remove_tree(L"C:\\Temp\\missing\\", fs));
  // An empty path must not turn into the root of the drive.
  EXPECT_FALSE(remove_tree(L"", fs));
  EXPECT_EQ(fs.listed(), std::vector<std::wstring>{L"C:\\Temp\\missing\\"});
  EXPECT_EQ(fs.paths(), sample().paths());
}

// What was not listed was not emptied, so it is not removed either, even where the system would
// let it go (an empty directory is removable without being listable): the tree above it stays too.
TEST(remove_tree, a_directory_that_cannot_be_listed_is_not_removed) {
  {
    fake_file_system fs = sample();
    fs.add_directory(L"C:\\Temp\\TVN2");
    fs.deny_listing(L"C:\\Temp\\TVN2");
    EXPECT_FALSE(remove_tree(L"C:\\Temp\\TVN2\\", fs));
    EXPECT_EQ(fs.paths().count(L"C:\\Temp\\TVN2"), 1u);
  }
  {
    fake_file_system fs = sample();
    fs.deny_listing(L"C:\\Temp\\TVN1\\a\\empty");
    EXPECT_FALSE(remove_tree(L"C:\\Temp\\TVN1\\", fs));
    std::set<std::wstring> left = outside;
    left.insert({L"C:\\Temp\\TVN1", L"C:\\Temp\\TVN1\\a", L"C:\\Temp\\TVN1\\a\\empty"});
    EXPECT_EQ(fs.paths(), left);
  }
}

}  // namespace
