#include "installer/launch_plan.hpp"

#include "archive/expand_variables.hpp"
#include "installer/command_line.hpp"
#include "installer/installer_language.hpp"
#include "installer/work_directory_path.hpp"

std::string set_run_values(const std::string& command_line, const std::string& work_directory,
                           variable_table& table) {
  set_source(table, work_directory);
  return split_command_line(command_line, table);
}

launch_plan plan_launch(variable_table& table, const std::string& work_directory, const std::string& user_v_text,
                        bool archive_ok, const std::string& installer_language, const extracted_files& extracted) {
  launch_plan plan;
  plan.archive_ok = archive_ok;
  merge_parameters(table, user_v_text);
  plan.msi_log = add_msi_log(table, work_directory);
  if (!plan.archive_ok) return plan;
  plan.parameters = put_language_first(expand_variables(table.get("parameters"), table), installer_language);
  plan.program = payload_name(table);
  plan.payload = work_directory + plan.program;
  plan.start_directory = parent_directory(work_directory);
  plan.launch = check_launch(plan.program, plan.payload, plan.parameters, extracted);
  return plan;
}
