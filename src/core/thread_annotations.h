// Hand-offs between threads that ThreadSanitizer cannot see by itself.
//
// Qt is not built with ThreadSanitizer: its event queue, its queued signals
// and its wait conditions synchronise through futexes the checker does not
// observe. Where our code hands data to another thread through them, the
// sender marks the hand-off with HappensBefore(token) just before it passes
// the token on, and the receiver marks HappensAfter(token) before it touches
// the data. The token is any address that stays unique while the hand-off is
// in flight (the posted event, the caller's own object). Outside a
// ThreadSanitizer build both are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VARDIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARDIX_THREAD_SANITIZER 1
#endif
#endif

#ifdef VARDIX_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

inline void HappensBefore([[maybe_unused]] const void *token)
{
#ifdef VARDIX_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(token));
#endif
}

inline void HappensAfter([[maybe_unused]] const void *token)
{
#ifdef VARDIX_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(token));
#endif
}
