// Helper process of the lock tests.
// "lock_holder <name>" tries the named mutex once without waiting and ends at once, on purpose
// without releasing it, so that a mutex it got is left abandoned.
// "lock_holder <name> <held event> <release event>" holds it instead: once it has the mutex it
// sets the held event, waits (a minute at most) for the release event, then releases the mutex
// and ends.
// Exit code 1: acquired, 0: not acquired, 3: the attempt threw, 4: an event failed.
#include <cstdio>
#include <exception>

#include <windows.h>

#include "plinth/real_mutex.hpp"
#include "plinth/unique_resource.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  try {
    plinth::real_mutex lock(argv[1]);
    if (!lock.try_lock(0)) return 0;
    if (argc == 2) return 1;
    plinth::unique_handle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
    plinth::unique_handle release(OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
    if (!held || !release || !SetEvent(held.get())) return 4;
    WaitForSingleObject(release.get(), 60000);
    lock.unlock();
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 3;
  }
}
