// Read-side sections and grace periods, from liburcu's default flavour.
//
// liburcu itself is not built with ThreadSanitizer, so the sanitizer does
// not see that a grace period orders every read-side section that was
// running when it began before whatever follows it. Under the sanitizer
// each section therefore ends with a release, and each grace period with
// an acquire, on one token: exactly the edge that liburcu guarantees, and
// no more, so that a record touched by a reader after its grace period is
// still reported. The library's own links need no such help: they are
// atomic, and the sanitizer sees them.
#pragma once

#include <urcu.h>

#if defined(__SANITIZE_THREAD__)
#define RIREVOZOVE_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIREVOZOVE_TEST_TSAN 1
#endif
#endif

#ifdef RIREVOZOVE_TEST_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace grace {

// hand_over(): what this thread did so far happens before whatever follows
// the end of a grace period that starts later (a read-side section ending,
// a record handed to call_rcu). period_elapsed(): a grace period has ended.
#ifdef RIREVOZOVE_TEST_TSAN
inline char token;
inline void hand_over()
{
	__tsan_release(&token);
}
inline void period_elapsed()
{
	__tsan_acquire(&token);
}
#else
inline void hand_over() {}
inline void period_elapsed() {}
#endif

// A thread that reads or retires records is known to liburcu while it
// lives.
class registered_thread {
public:
	registered_thread() { rcu_register_thread(); }
	~registered_thread() { rcu_unregister_thread(); }
	registered_thread(const registered_thread &) = delete;
	registered_thread &operator=(const registered_thread &) = delete;
};

// A read-side section: records reached inside it are not reclaimed before
// it ends.
class read_section {
public:
	read_section() { rcu_read_lock(); }
	~read_section()
	{
		hand_over();
		rcu_read_unlock();
	}
	read_section(const read_section &) = delete;
	read_section &operator=(const read_section &) = delete;
};

// Waits until every read-side section running now has ended.
inline void wait_for_readers()
{
	synchronize_rcu();
	period_elapsed();
}

} // namespace grace
