#pragma once
// The run's own directory under the user's temporary directory: made fresh at the start, held
// for the length of the run, left and deleted at the end.
#include <cstdint>
#include <string>

#include "installer/held_directory.hpp"
#include "plinth/result.hpp"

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

// The user's temporary directory as the system reports it (normally with a trailing backslash),
// read whole however long it is.
plinth::result<std::wstring> read_temp_path();

// How many names make_work_directory tries before it gives up.
constexpr int work_directory_tries = 1000;

// Makes a new work directory "TVN<number>\" in the temporary directory, the number drawn from the
// system's random generator, and holds it (see held_directory); its path ends in a backslash. When
// the system cannot give the temporary directory it says so (unless silent) and uses "C:\Temp\",
// creating it when missing; but a temporary directory too long for the system's call is refused,
// never exchanged for that directory all users share. The directory is always one this call
// created, with the work directory's security descriptor, and found to be the directory it meant: a
// name that exists already (it may hold planted files) or that turns out to be something else is
// passed over for the next number. Holds nothing when no such directory could be made.
held_directory make_work_directory(bool silent);

// The creation of one directory. Tests derive a stand-in (names taken, or swapped for something
// else right after their creation) and pass it in.
class directory_creator {
 public:
  virtual ~directory_creator() = default;
  // CreateDirectoryW with a security descriptor (a SECURITY_DESCRIPTOR*): false with the thread's
  // last error set on failure.
  virtual bool create(const std::wstring& path, void* security_descriptor) const;
};
// The system's own.
const directory_creator& system_directory_creator();

// The same in the given temporary directory (empty: none), starting at the given number, creating
// each name with `creator`.
held_directory make_work_directory_in(const std::wstring& temp_path, std::int32_t first_number, bool silent,
                                      const directory_creator& creator = system_directory_creator());

// Moves the current directory to the work directory's parent, deletes everything in the work
// directory as far as possible and then the directory itself, through held_directory::remove;
// failures are ignored. Only what lies inside the work directory is deleted.
void leave_work_directory(held_directory& work_directory);

