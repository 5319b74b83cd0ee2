#pragma once
// The language a product was installed in before, put in front of the payload's parameters as a
// /L switch, so that a repeated installation or an update runs in the same language unasked.
#include <string>

// The text of the value "InstallerLanguage" of HKEY_LOCAL_MACHINE
// SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<product name>, in the ANSI code page, as
// read (put_language_first judges it). Empty when it cannot be read (key or value missing, not a
// string, not in the ANSI code page): the language is a convenience, so this never throws and
// reports nothing. Windows only.
std::string read_installer_language(const std::wstring& product_name);

// The rule alone: "/L" + language + " " + parameters, where the language is the recorded text up
// to its first NUL; unless that is not a number (empty included) or the parameters already hold
// a "/L" (exact case, anywhere: the user's own choice wins). Should anything fail, the parameters
// come back as they are.
std::string put_language_first(const std::string& parameters, const std::string& recorded);
