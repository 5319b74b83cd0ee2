/* A program that imports bcrypt.dll statically, as the stub once did: the control that shows a
 * library planted beside a program is taken in the test's setting. Exits 0 when the call
 * answered. */
#include <windows.h>
#include <bcrypt.h>

int main(void) {
  ULONG bits = 0;
  return BCRYPT_SUCCESS(BCryptGenRandom(NULL, (PUCHAR)&bits, sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG)) ? 0 : 1;
}
