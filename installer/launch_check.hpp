#pragma once
// Whether the stub may start the program the archive names. The stub runs elevated and its
// temporary directory belongs to the user, so the only program it starts is one it wrote and
// holds itself in this run, in the work directory, named by a plain stored name; and it starts
// it only with the whole command line the package composed, never a cut one. Free of system
// calls: the stub and the packer (create, list, explain) give the same answer.
#include <cstddef>
#include <string>

#include "archive/file_name_check.hpp"
#include "archive/recorded_output_files.hpp"

// The longest command line the shell hands a program whole, in characters: the program's path in
// quotes, a blank and the parameters. Measured under Wine 8 with ShellExecuteExW and an .exe
// (launch_payload_test): 32,766 characters arrive whole; 32,767 reached the program cut to
// 32,766, and so would any longer one. The system's own limit for a process's command line is
// 32,767 characters with its terminator.
inline constexpr std::size_t longest_command_line = 32766;

enum class launch_refusal {
  none,
  no_program,             // "executable32" is absent or empty
  not_a_stored_name,      // it names a path, a device, or something no extraction writes
  not_extracted,          // no file of that name was extracted in this run
  command_line_too_long,  // the shell would cut the command line
};

struct launch_verdict {
  launch_refusal refusal = launch_refusal::none;
  file_name_fault name_fault = file_name_fault::none;  // why a name is not a stored name
  std::size_t command_line_length = 0;                 // of the command line the shell would build

  bool allowed() const { return refusal == launch_refusal::none; }
  // The system error that stands for the refusal: ERROR_FILE_NOT_FOUND (2), ERROR_INVALID_NAME
  // (123) or ERROR_FILENAME_EXCED_RANGE (206); 0 when allowed.
  unsigned long error_code() const;
  // Why the program is not started, in words for a log line or the packer ("" when allowed).
  std::string reason() const;
};

// `program` is the expanded "executable32", `payload` the path the shell would be given (the work
// directory followed by `program`), `parameters` the composed parameter string. The length is
// counted in bytes of the narrow text: no character of it becomes more than one UTF-16 unit.
launch_verdict check_launch(const std::string& program, const std::string& payload, const std::string& parameters,
                            const extracted_files& extracted);
