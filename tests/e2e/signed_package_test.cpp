// Packages signed after packing, as a release is: made by make_signed_package.sh before this
// program runs.
#include "tests/e2e/installation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_io.hpp"

namespace e2e {
namespace {

using ::testing::IsEmpty;

// One of the signed packages made by make_signed_package.sh: the genuine payload runs with the
// genuine parameters, as the packer's dry run says, and its exit code comes back.
void expect_genuine_signed_run(const installation& machine, const char* name) {
  SCOPED_TRACE(name);
  const std::string package = windows_path(KESTOR_E2E_SIGNED_DIR) + "\\" + name;
  ASSERT_TRUE(file_exists(package)) << package;
  const run_result result = machine.run(package, "", "300");
  EXPECT_EQ(result.exit_code, 300u);
  EXPECT_THAT(result.boxes, IsEmpty());
  machine.expect_payload_ran_normally(result);
  EXPECT_EQ(result.payload_parameters,
            " /V\"/l*v \"" + machine.msi_log() + "\"  USER_BRAND_NAME=\\\"Mirelund\\\" WEBINSTALLER=1\"");
  machine.expect_explain_matches(package, "", result);
}

// Code signing appends a certificate table after the archive; the package still installs, signed
// once, signed again with a nested signature, or signed anew.
TEST_F(installation, signed_package_installs) {
  for (const char* name : {"signed.exe", "nested.exe", "resigned.exe"}) expect_genuine_signed_run(*this, name);
}

// A signed package (once, and again with a nested signature) with a second archive put into its
// certificate table after signing: the signature still verifies, but the stub reads only what the
// signature covers, so the smuggled program never starts.
TEST_F(installation, signed_package_with_a_smuggled_archive_runs_the_genuine_payload) {
  for (const char* name : {"signed-smuggled.exe", "nested-smuggled.exe"}) expect_genuine_signed_run(*this, name);
}

}  // namespace
}  // namespace e2e
