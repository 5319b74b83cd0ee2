// Every message box of the stub: text and caption of each. Kept free of Windows headers so that
// the archive's extraction, the driver and the packer's dry run all show exactly the same boxes.
#pragma once

namespace messages {

// The extraction's boxes: the caption, and as text "File: " + path + "\rError: " + the system's
// text for the error code.
inline constexpr char open_failed_caption[] = "Failed to open archive!";
inline constexpr char no_archive_caption[] = "Failed to initialize archive!";
inline constexpr char extract_failed_caption[] = "Failed to extract file!";
// The path shown for the package itself when its own path would not survive the ANSI code page.
inline constexpr char unnamed_package[] = "the installation package";

inline constexpr char no_temp_path_text[] = "Unable to get Temporary Directory";
inline constexpr char no_temp_path_caption[] = "GetTempPath failed";

inline constexpr char already_running_text[] =
    "Another installation is already running or in the process of starting up.\n"
    "Please wait until the other installation has completed before trying again.";
inline constexpr char already_running_caption[] = "Already Running";

inline constexpr char no_working_directory_text[] = "Unable to set Working Directory";
inline constexpr char no_working_directory_caption[] = "SetCurrentDirectory failed";

inline constexpr char invalid_archive_text[] =
    "We are sorry, but your installation / update did not complete due to unexpected download "
    "errors.\r\nPlease download full version of the program";
inline constexpr char invalid_archive_caption[] = "Invalid Archive!";

// The launch's boxes.
inline constexpr char spawn_failed_text[] = "Unable to spawn process";
inline constexpr char spawn_failed_caption[] = "ShellExecuteEx failed";
inline constexpr char wait_failed_text[] = "Unable to wait for process";
inline constexpr char wait_failed_caption[] = "WaitForSingleObject failed";
inline constexpr char exit_code_failed_text[] = "Unable to get process exit code";
inline constexpr char exit_code_failed_caption[] = "GetExitCodeProcess failed";

// The top-level handler's text; its caption is the exception's what(), or this when the
// exception carries none.
inline constexpr char unhandled_text[] = "Unhandled Exception";
inline constexpr char no_context_caption[] = "No context available";

}  // namespace messages
