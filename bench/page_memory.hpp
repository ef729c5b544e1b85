// Bucket arrays on the pages the library itself would use, or on small
// pages. The library puts the block of a table of 4 MiB or more on
// transparent huge pages; Boost.Intrusive's bucket array, which the caller
// provides, gets the same here, so that the two are compared on the same
// memory. A copy of the library's bucket heads on 4 KiB pages shows what
// the huge pages are worth.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace bench {

enum class pages { small, like_library };

inline constexpr std::size_t small_page = 4096;
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t huge_from = 2 * huge_page;

template <typename T, pages P> struct page_allocator {
	using value_type = T;

	page_allocator() = default;
	template <typename U> page_allocator(const page_allocator<U, P> &) {}
	template <typename U> struct rebind {
		using other = page_allocator<U, P>;
	};

	T *allocate(std::size_t n)
	{
		const std::size_t bytes = n * sizeof(T);
		const bool huge = P == pages::like_library && bytes >= huge_from;
		const std::size_t page = huge ? huge_page : small_page;
		const std::size_t padded = (bytes + page - 1) / page * page;
		void *p = std::aligned_alloc(page, padded);
		if (!p)
			throw std::bad_alloc();
		madvise(p, padded, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
		return static_cast<T *>(p);
	}
	void deallocate(T *p, std::size_t) { std::free(p); }

	template <typename U> bool operator==(const page_allocator<U, P> &) const { return true; }
};

} // namespace bench
