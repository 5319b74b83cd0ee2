// The parameters the payload receives: the user's command line and the archive's values composed,
// and the installer language of an earlier installation put in front.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plinth/unique_resource.hpp"

namespace e2e {
namespace {

using ::testing::IsEmpty;

// The parameters the payload receives, for user command lines and archive values of the
// composition rules. L is the MSI log path beside the work directory.
TEST_F(installation, the_payload_receives_the_composed_parameters) {
  struct case_t {
    const char* user;
    archive_values values;
    const char* expected;  // "L" stands for the MSI log path
  };
  const archive_values a1b2_msilog = {
      {"executable32", "%installer32%"}, {"parameters", "/V\"A=1 B=2\""}, {"msilog", "ON"}};
  const archive_values a1 = {{"executable32", "%installer32%"}, {"parameters", "/V\"A=1\""}};
  const archive_values none = {{"executable32", "%installer32%"}};
  const archive_values unquoted = {{"executable32", "%installer32%"}, {"parameters", "-q /VA=1"}};
  const case_t cases[] = {
      {"", a1b2_msilog, " /V\"/l*v \"L\"  A=1 B=2\""},
      {"/s", a1b2_msilog, "/s /V\"/l*v \"L\"  A=1 B=2\""},
      {"/s /v\"X=1 Y=2\" /qn", a1b2_msilog, "/s  /qn /V\"/l*v \"L\" X=1 Y=2 A=1 B=2\""},
      {"/VX=1 /qn", a1, " /qn /V\"X=1 A=1\""},
      {"/VX=1", none, " /V\"X=1\""},
      {"/V\"X=1", a1, " /V\"X=1 A=1\""},
      {"/s", unquoted, "/s -q /V\"\"A=1"},
      {"/L1033 /s", a1, "/L1033 /s /V\" A=1\""},
      {"/x /verbose", a1, "/x  /V\"erbose A=1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("user command line [") + c.user + "]");
    const std::string& package = packages::instance().get(c.values);
    const run_result result = run(package, c.user, "7");
    EXPECT_EQ(result.exit_code, 7u);
    EXPECT_THAT(result.boxes, IsEmpty());
    expect_payload_ran_normally(result);
    std::string expected = c.expected;
    const std::size_t l = expected.find("\"L\"");
    if (l != std::string::npos) expected.replace(l + 1, 1, msi_log());
    EXPECT_EQ(result.payload_parameters, expected);
    expect_explain_matches(package, c.user, result);
  }

  // A reference to the work directory, expanded to the directory the payload was started from.
  const std::string& source_package =
      packages::instance().get({{"executable32", "%installer32%"}, {"parameters", "/V\"SRC=%source%\""}});
  const run_result result = run(source_package);
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
  const std::string work = work_directory_of(result);
  EXPECT_EQ(result.payload_parameters, " /V\" SRC=" + work.substr(0, work.size() - 1) + "\"");
  expect_explain_matches(source_package, "", result);
}

// The language of an earlier installation, recorded in the product's uninstall key.
class registry_value {
 public:
  registry_value(const std::string& key, const std::string& name, const std::string& value) : m_name(name) {
    DWORD disposition = 0;
    HKEY handle = nullptr;
    const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        &handle, &disposition);
    m_key.reset(handle);
    if (status != ERROR_SUCCESS) {
      throw std::runtime_error("RegCreateKeyExA failed for " + key);
    }
    m_created = disposition == REG_CREATED_NEW_KEY;
    m_path = key;
    RegSetValueExA(m_key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  ~registry_value() {
    RegDeleteValueA(m_key.get(), m_name.c_str());
    m_key.reset();
    if (m_created) RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_path.c_str());
  }
  registry_value(const registry_value&) = delete;
  registry_value& operator=(const registry_value&) = delete;

 private:
  plinth::unique_key m_key;
  std::string m_name;
  std::string m_path;
  bool m_created = false;
};

TEST_F(installation, the_recorded_installer_language_goes_in_front_unless_the_user_gives_one) {
  const registry_value language("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin",
                                "InstallerLanguage", "1031");
  const std::string& package = packages::instance().get({{"executable32", "%installer32%"}, {"parameters", "/V\"A=1\""}});
  const std::pair<const char*, const char*> cases[] = {
      {"", "/L1031  /V\" A=1\""},
      {"/L1033 /s", "/L1033 /s /V\" A=1\""},
  };
  for (const auto& [user, expected] : cases) {
    SCOPED_TRACE(std::string("[") + user + "]");
    const run_result result = run(package, user);
    EXPECT_EQ(result.exit_code, 0u);
    expect_payload_ran_normally(result);
    EXPECT_EQ(result.payload_parameters, expected);
    expect_explain_matches(package, user, result, "1031");
  }
}

// A value written with two terminators (12 bytes) reads with a NUL after the number. A silent
// installation stays silent: the payload gets everything after the language too.
TEST_F(installation, a_language_stored_with_two_terminators_cuts_nothing_off) {
  const registry_value language("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin",
                                "InstallerLanguage", std::string("1031\0", 5));
  const std::string& package = packages::instance().standard();
  const run_result result = run(package, "/s /qn", "0");
  EXPECT_EQ(result.exit_code, 0u);
  expect_payload_ran_normally(result);
  EXPECT_EQ(result.payload_parameters, "/L1031 /s /qn /V\"/l*v \"" + msi_log() + "\"  A=1 B=2\"");
}

}  // namespace
}  // namespace e2e
