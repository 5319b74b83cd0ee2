#include "installer/instance_lock.hpp"

#include <exception>

std::unique_ptr<plinth::real_mutex> take_instance_lock(const std::string& name) {
  try {
    auto lock = std::make_unique<plinth::real_mutex>(name);
    if (lock->try_lock(0)) return lock;
  } catch (const std::exception&) {
  }
  return nullptr;
}
