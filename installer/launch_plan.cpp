#include "installer/launch_plan.hpp"

#include "archive/expand_variables.hpp"
#include "installer/work_directory_path.hpp"

launch_plan plan_launch(const std::string& command_line, const std::string& work_directory, variable_table& table,
                        const archive_extraction& extract, const reset_file_attributes_function& reset_attributes,
                        const language_placement& language_first, const extracted_files& extracted) {
  launch_plan plan;
  set_source(table, work_directory);
  plan.user_v_text = split_command_line(command_line, table);
  plan.archive_ok = extract(table);
  merge_parameters(table, plan.user_v_text);
  add_msi_log(table, work_directory, reset_attributes);
  if (!plan.archive_ok) return plan;
  plan.parameters = language_first(expand_variables(table.get("parameters"), table));
  plan.program = payload_name(table);
  plan.payload = work_directory + plan.program;
  plan.start_directory = parent_directory(work_directory);
  plan.launch = check_launch(plan.program, plan.payload, plan.parameters, extracted);
  return plan;
}
