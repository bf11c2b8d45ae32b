// The browser build runs one race on the page's one thread; the seed sweep's signal watcher
// is the only caller of pthread_kill, and there it has no thread to signal.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#include <cerrno>
#include <pthread.h>

extern "C" int pthread_kill(pthread_t, int) { return ENOSYS; }
#endif
