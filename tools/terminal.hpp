#pragma once
// Whether the packer's standard error is a terminal, where a progress meter can redraw its line.
bool standard_error_is_terminal();
