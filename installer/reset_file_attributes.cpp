#include "installer/reset_file_attributes.hpp"

#include "plinth/plain_file.hpp"

#include <windows.h>

bool reset_file_attributes(const std::string& path) {
  try {
    const plinth::plain_file log = plinth::open_plain_file(
        path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, plinth::when_missing::fail);
    if (log.fault != plinth::plain_file_fault::none) return false;
    // Times of zero are left as they are.
    FILE_BASIC_INFO info = {};
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(log.handle.get(), FileBasicInfo, &info, sizeof(info)) != FALSE;
  } catch (...) {
    // Checking the file takes memory for its final path; without it the attributes stay.
    return false;
  }
}
