#include "tools/quiet_mode.hpp"

namespace {

bool quiet_run = false;  // set once from the command line

}  // namespace

void set_quiet(bool quiet) { quiet_run = quiet; }
bool quiet() { return quiet_run; }
