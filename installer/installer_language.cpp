#include "installer/installer_language.hpp"

#include "plinth/registry2/key.hpp"

std::string read_installer_language(const std::wstring& product_name) {
  try {
    // The product key closes before the root key.
    const plinth::registry2::key root(HKEY_LOCAL_MACHINE);
    const plinth::registry2::key product =
        root.open(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product_name);
    return product.get_string(L"InstallerLanguage");
  } catch (...) {
    // Without the language the payload asks, so nothing is reported.
    return {};
  }
}
