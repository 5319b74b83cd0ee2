#pragma once
// Sole owner of one Windows kernel handle (mutex, file, process), closed in its destructor: the
// kernel-handle kind of plinth::unique_resource.
#include "plinth/unique_resource.hpp"
