#pragma once
// Whether the stub would start a package's payload, for create and list, which know the
// archive's values and files but not a run: the stub's own launch check on the launch it composes
// when started without arguments from the temporary directory C:\Temp\ into the longest work
// directory name it can draw, with no installer language. explain composes a given run instead.
#include <string>

#include "archive/recorded_output_files.hpp"
#include "archive/variable_table.hpp"
#include "installer/launch_plan.hpp"

// `archive_values` as the extraction leaves them (the first pair for a key wins), `files` the
// stored names of the files it writes.
launch_plan package_launch(const variable_table& archive_values, const extracted_files& files);

struct package_plan;

// The same for a package still to be written, its names completed by check_plan.
launch_plan package_launch(const package_plan& plan);
