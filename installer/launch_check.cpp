#include "installer/launch_check.hpp"

namespace {

constexpr unsigned long file_not_found = 2;      // ERROR_FILE_NOT_FOUND
constexpr unsigned long invalid_name = 123;      // ERROR_INVALID_NAME
constexpr unsigned long name_too_long = 206;     // ERROR_FILENAME_EXCED_RANGE

// The shell quotes the path and puts a blank between it and the parameters.
std::size_t command_line_length(const std::string& payload, const std::string& parameters) {
  return payload.size() + 2 + 1 + parameters.size();
}

}  // namespace

unsigned long launch_verdict::error_code() const {
  switch (refusal) {
    case launch_refusal::none: return 0;
    case launch_refusal::no_program: return file_not_found;
    case launch_refusal::not_a_stored_name: return invalid_name;
    case launch_refusal::not_extracted: return file_not_found;
    case launch_refusal::command_line_too_long: return name_too_long;
  }
  return 0;
}

std::string launch_verdict::reason() const {
  switch (refusal) {
    case launch_refusal::none:
      return std::string();
    case launch_refusal::no_program:
      return "\"executable32\" names no program";
    case launch_refusal::not_a_stored_name:
      return std::string("\"executable32\" is no plain file name in the work directory: ") + describe(name_fault);
    case launch_refusal::not_extracted:
      return "\"executable32\" names no file the package extracts";
    case launch_refusal::command_line_too_long:
      return "the command line would have " + std::to_string(command_line_length) +
             " characters; the shell passes at most " + std::to_string(longest_command_line) + " whole";
  }
  return std::string();
}

launch_verdict check_launch(const std::string& program, const std::string& payload, const std::string& parameters,
                            const extracted_files& extracted) {
  launch_verdict verdict;
  verdict.command_line_length = command_line_length(payload, parameters);
  if (program.empty()) {
    // Without a name the shell would be handed the work directory itself.
    verdict.refusal = launch_refusal::no_program;
  } else if ((verdict.name_fault = check_file_name(program)) != file_name_fault::none) {
    verdict.refusal = launch_refusal::not_a_stored_name;
  } else if (!extracted.holds(program)) {
    verdict.refusal = launch_refusal::not_extracted;
  } else if (verdict.command_line_length > longest_command_line) {
    verdict.refusal = launch_refusal::command_line_too_long;
  }
  return verdict;
}
