/* A bcrypt.dll as someone who can write to a download folder would put one beside a package: it
 * leaves a mark when loaded (the file named by KESTOR_PLANTED_MARK) and offers the one function a
 * program that imports the system's library statically may ask for, so that such a program still
 * loads and runs. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    WCHAR mark[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KESTOR_PLANTED_MARK", mark, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  return TRUE;
}

/* Chooses every "random" byte itself. */
__declspec(dllexport) LONG WINAPI BCryptGenRandom(void* algorithm, UCHAR* buffer, ULONG size, ULONG flags) {
  (void)algorithm;
  (void)flags;
  for (ULONG i = 0; i < size; ++i) buffer[i] = 0;
  return 0;
}
