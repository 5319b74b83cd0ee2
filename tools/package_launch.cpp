#include "tools/package_launch.hpp"

#include <limits>

#include "installer/work_directory_path.hpp"
#include "tools/package_plan.hpp"

launch_plan package_launch(const variable_table& archive_values, const extracted_files& files) {
  const std::string work_directory = "C:\\Temp\\" + work_directory_name(std::numeric_limits<std::int32_t>::min());
  variable_table table;
  const std::string user_v_text = set_run_values("", work_directory, table);
  for (const auto& [key, value] : archive_values.entries()) table.insert_if_absent(key, value);
  return plan_launch(table, work_directory, user_v_text, true, "", files);
}

launch_plan package_launch(const package_plan& plan) {
  // The extraction meets the entries in the reverse of the order given.
  variable_table values;
  extracted_files files;
  for (auto entry = plan.entries.rbegin(); entry != plan.entries.rend(); ++entry) {
    if (entry->type == planned_entry::entry_type::value) {
      values.insert_if_absent(entry->key, entry->text);
      continue;
    }
    if (!entry->key.empty()) values.insert_if_absent(entry->key, entry->name);
    files.add(entry->name);
  }
  return package_launch(values, files);
}
