// Memory that ends where a page mapped with no access begins, so that a
// read past its end faults at once, with or without a checker.
#pragma once

#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

struct guarded_mapping {
	void *area; // what to unmap, with length
	std::size_t length;
	unsigned char *data; // size bytes, ending at the page with no access
};

// A mapping whose last page has no access, and size bytes in front of that
// page; data is null when the mapping cannot be had.
inline guarded_mapping map_ending_at_guard_page(std::size_t size)
{
	const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	const std::size_t pages = (size + page - 1) / page;
	void *area = mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE,
			  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (area == MAP_FAILED)
		return {nullptr, 0, nullptr};
	auto *guard = static_cast<unsigned char *>(area) + pages * page;
	if (mprotect(guard, page, PROT_NONE) != 0) {
		munmap(area, (pages + 1) * page);
		return {nullptr, 0, nullptr};
	}
	return {area, (pages + 1) * page, guard - size};
}

// count elements of T, the last of them just before the page with no
// access (none at all: data() is the start of that page).
template <typename T> class guarded_array {
public:
	explicit guarded_array(std::size_t count)
		: mapping_(map_ending_at_guard_page(count * sizeof(T))), count_(count)
	{
		static_assert(alignof(T) <= sizeof(T));
	}
	~guarded_array()
	{
		if (mapping_.area)
			munmap(mapping_.area, mapping_.length);
	}
	guarded_array(const guarded_array &) = delete;
	guarded_array &operator=(const guarded_array &) = delete;

	T *data() const { return reinterpret_cast<T *>(mapping_.data); }
	std::size_t size() const { return count_; }
	T &operator[](std::size_t i) const { return data()[i]; }

private:
	guarded_mapping mapping_;
	std::size_t count_;
};
