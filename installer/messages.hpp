// The driver's message boxes: text and caption of each (the work directory, the launch and the
// extraction keep theirs beside their code). Kept free of Windows headers so the packer's dry run
// shows exactly the boxes the stub would show.
#pragma once

namespace messages {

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

// The top-level handler's text; its caption is the exception's what(), or this when the
// exception carries none.
inline constexpr char unhandled_text[] = "Unhandled Exception";
inline constexpr char no_context_caption[] = "No context available";

}  // namespace messages
