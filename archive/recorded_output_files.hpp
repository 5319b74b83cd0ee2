#pragma once
// Which files an extraction finished, by their stored names. The stub starts only a program it
// wrote and holds itself in this run; nothing else that happens to lie in (or beside) the work
// directory may be started in its place.
#include <memory>
#include <string>
#include <vector>

#include "archive/output_file.hpp"

// Stored names of complete files. Names are matched as the Windows file systems match them for
// ASCII letters: "SETUP.EXE" opens the file written as "setup.exe". Other bytes must be equal:
// a match that is too strict refuses a start, never allows a wrong one.
class extracted_files {
 public:
  void add(const std::string& name);
  void remove(const std::string& name);
  bool holds(const std::string& name) const;
  const std::vector<std::string>& names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
};

// Passes everything on to `files` and notes each file under `destination` whose content was
// finished (a file finish() refused, or one removed again, is not noted).
class recorded_output_files : public output_file_system {
 public:
  recorded_output_files(output_file_system& files, std::string destination);

  plinth::result<std::unique_ptr<output_file>> create(const std::string& path) override;
  void remove(const std::string& path) override;

  const extracted_files& finished() const { return m_finished; }

 private:
  class recorded_file;
  std::string name_of(const std::string& path) const;

  output_file_system& m_files;
  std::string m_destination;
  extracted_files m_finished;
};
