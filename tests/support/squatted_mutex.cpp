#include "tests/support/squatted_mutex.hpp"

#include <string>

#include <windows.h>
#include <sddl.h>

#include "plinth/format.hpp"
#include "plinth/unique_resource.hpp"
#include "tests/support/system_error.hpp"

namespace test_support {

squatted_mutex::squatted_mutex(const std::string& name, unsigned long granted) : m_name(name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::string access_list = plinth::sprintf_string("O:SYD:(A;;0x%lx;;;WD)", granted);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(access_list.c_str(), SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    throw_last_error("ConvertStringSecurityDescriptorToSecurityDescriptorA");
  const plinth::unique_local_memory owned(descriptor);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  m_handle.reset(CreateMutexA(&attributes, FALSE, ("Global\\" + name).c_str()));
  if (!m_handle) throw_last_error("CreateMutexA " + name);
}

}  // namespace test_support
