#include <io.h>

#include "tools/terminal.hpp"

bool standard_error_is_terminal() { return _isatty(2) != 0; }
