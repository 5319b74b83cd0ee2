#pragma once
// The machine-wide lock that lets one installation of the product run at a time.
#include <memory>
#include <string>

#include "plinth/real_mutex.hpp"

// Takes the named lock without waiting. The lock held, or null when the run must not go on:
// another installation holds it, or it cannot be taken at all because somebody made an object
// of that name that we cannot open or wait on. Whoever can block the name that way could also
// hold it; either way this run is not the one installation, so both end alike.
std::unique_ptr<plinth::real_mutex> take_instance_lock(const std::string& name);
