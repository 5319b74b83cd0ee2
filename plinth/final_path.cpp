#include "plinth/final_path.hpp"

namespace plinth {

std::wstring without_verbatim_prefix(const std::wstring& final_path) {
  const std::wstring verbatim = L"\\\\?\\";
  const std::wstring verbatim_unc = L"\\\\?\\UNC\\";
  if (final_path.compare(0, verbatim_unc.size(), verbatim_unc) == 0)
    return L"\\\\" + final_path.substr(verbatim_unc.size());
  if (final_path.compare(0, verbatim.size(), verbatim) == 0) return final_path.substr(verbatim.size());
  return final_path;
}

}  // namespace plinth
