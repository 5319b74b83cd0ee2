#pragma once
// Runs the built kestor-pack (or a copy of it) with arguments and collects its exit code and
// output.
#include <string>
#include <vector>

struct pack_result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `program` (absolute, or relative to `directory`) with `args`; `directory` is the working
// directory of the run, where relative paths in `args` start. `setup` is shell text run just
// before the program in the same shell (limits, ignored signals).
pack_result run_program(const std::string& program, const std::string& directory,
                        const std::vector<std::string>& args, const std::string& setup = "");

// run_program of the built kestor-pack.
pack_result run_pack(const std::string& directory, const std::vector<std::string>& args,
                     const std::string& setup = "");

// The path of the built kestor-pack.
const char* pack_program();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
