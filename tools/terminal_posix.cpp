#include <unistd.h>

#include "tools/terminal.hpp"

bool standard_error_is_terminal() { return isatty(2) != 0; }
