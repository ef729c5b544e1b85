// Which bucket counts a run measures: each once, in ascending order, and no
// more buckets in all than the run can hold, since the library's tables
// live until the process exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace stat_tool {

class bucket_plan {
public:
	// cap: buckets over all tables; tables_per_count: 2 when each count
	// is measured with both hashes.
	bucket_plan(std::uint64_t cap, int tables_per_count);

	// The counts of one -b argument, N or LO:HI. False, with a message
	// that states the limit, when it is malformed or passes the cap.
	bool add_argument(const std::string &argument, std::string &error);

	// The counts --suggest tries for key_count keys, as many as fit beside
	// the others, smallest first. Returns a note naming those left out
	// (empty when none is); when none fits, the largest prime that does
	// is measured instead.
	std::string add_suggested(std::size_t key_count);

	const std::set<int> &counts() const { return counts_; }

	// The largest single bucket count a run can measure.
	std::uint64_t largest() const { return cap_ / tables_per_count_; }

private:
	bool add(std::uint64_t count);
	std::string limit_text() const;

	std::uint64_t cap_;
	std::uint64_t tables_per_count_;
	std::uint64_t total_ = 0; // buckets of the counts so far, per table
	std::set<int> counts_;
};

} // namespace stat_tool
