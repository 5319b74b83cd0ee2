#pragma once
// What a package is to hold: the stub image and the entries in the order given. Everything that
// would make a package the stub cannot read is found by check_plan, before a byte is written.
#include <cstdint>
#include <string>
#include <vector>

struct planned_entry {
  enum class entry_type { value, file };

  entry_type type = entry_type::value;
  std::string key;
  std::string text;         // a value's text; read by check_plan when it comes from a file
  std::string path;         // a file's source, or the file holding a value's text
  bool text_from_file = false;
  std::string name;         // a file's stored name; empty until check_plan sets the default
  bool name_given = false;  // the name was chosen explicitly
  std::uint64_t size = 0;   // a file's content size, set by check_plan
};

struct package_plan {
  std::string stub_path;
  std::string stub_name;    // the name stored with the stub image; empty: the image's base name
  std::uint64_t stub_size = 0;
  // In file order: the extraction meets the last one first, so among entries with the same key
  // the one given last wins.
  std::vector<planned_entry> entries;
  // The Windows code page that keys, values and names typed in UTF-8 are converted into; 0 to
  // store them as given.
  unsigned code_page = 0;
};

// Completes the plan (default names, sizes, texts read from files, texts converted into the code
// page) and checks it: every input readable, no content longer than a record can hold, a package
// smaller than 4294967295 bytes, stored names the stub creates, a stub image without an archive of
// its own. Throws tool_error; returns warnings about entries the stub reads but never uses, keys
// given twice and texts the stub will see differently from how they were typed.
std::vector<std::string> check_plan(package_plan& plan);

// The size the package will have.
std::uint64_t package_size(const package_plan& plan);

class temporary_file;

// Writes the package into `package`: the stub entry, the entries in the order given, the tail
// record. Throws tool_error; a failed write names the package and the system's reason.
void write_package(const package_plan& plan, temporary_file& package);
