#pragma once
// Files that go nowhere: the stub's extraction runs over them when only what it reads matters
// (list, explain), and they note which paths it created, in order.
#include <memory>
#include <string>
#include <vector>

#include "archive/output_file.hpp"

class discarded_files : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override {
    created.push_back(path);
    return std::make_unique<discarded_file>();
  }
  void remove(const std::string&) override {}

  std::vector<std::string> created;

 private:
  class discarded_file : public output_file {
   public:
    plinth::result<void> write(const void*, std::size_t) override { return {}; }
  };
};
