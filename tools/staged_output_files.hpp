#pragma once
// The extraction's files in their directory, each written under a temporary name beside its own
// and renamed to it only once its content is complete and its digest has matched: an extraction
// that fails or is interrupted leaves complete files only.
#include <memory>
#include <string>

#include "archive/output_file.hpp"

class staged_output_files : public output_file_system {
 public:
  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override;
  // Removes a file put in place earlier under `path` (a later entry of the same name that
  // fails takes the name away, as the stub's replacing creation would have).
  void remove(const std::string& path) override;
};
