#pragma once
// -q/--quiet: no progress display and no confirmation lines ("wrote ..."); errors, warnings and
// what a command exists to show (a listing, an explanation) still appear.
void set_quiet(bool quiet);
bool quiet();
