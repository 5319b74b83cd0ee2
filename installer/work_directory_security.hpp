#pragma once
// Who may touch the work directory and everything created in it. The stub runs elevated, but the
// directory lies in the user's temporary directory, where every unelevated process of the same
// user may write. Such a process carries the same user SID as the elevated run, so an entry for
// that user (or for Everyone) would reopen the directory to it: only SYSTEM and the
// administrators, whose group an unelevated token holds for deny only, get access. The DACL is
// protected, so nothing is inherited from the temporary directory, and its entries are inherited
// by every file and directory created below (object and container inherit).
//
// Owner BUILTIN\Administrators; full control for SYSTEM and BUILTIN\Administrators only.
constexpr char work_directory_security_descriptor[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
