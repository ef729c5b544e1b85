// Planning the bucket counts of a run; see bucket_plan.hpp.
#include "bucket_plan.hpp"

#include <cstdlib>

#include "stat.hpp"

namespace stat_tool {

// Collects bucket counts in a set and refuses those that would push their running sum past the
// per-table share of the cap. add() is the gate both entry points use: add_argument() parses and
// range-checks a -b argument first and stops at the first refusal, while add_suggested() passes
// over a count that does not fit and goes on. What is added first takes the room, so the order of
// the calls matters.
bucket_plan::bucket_plan(std::uint64_t cap, int tables_per_count)
	: cap_(cap), tables_per_count_(static_cast<std::uint64_t>(tables_per_count))
{
}

bool bucket_plan::add(std::uint64_t count)
{
	if (count < 1 || count > largest())
		return false;
	// A count already planned costs nothing more, so the ranges 1:8 and 5:10 together charge 5 to
	// 8 once.
	if (counts_.count(static_cast<int>(count)))
		return true;
	if (total_ + count > largest())
		return false;
	counts_.insert(static_cast<int>(count));
	total_ += count;
	return true;
}

std::string bucket_plan::limit_text() const
{
	std::string text = std::to_string(largest());
	if (tables_per_count_ > 1)
		text += " (" + std::to_string(cap_) +
			" buckets, halved since --keyed builds two "
			"tables per count)";
	return text;
}

namespace {

bool parse_count(const std::string &text, std::uint64_t &count)
{
	// strtoull() would take a sign, leading blanks or trailing text, so only digits pass. A number
	// of 19 digits stays below 2^64, so the conversion cannot overflow.
	if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
	    text.size() > 19)
		return false;
	count = std::strtoull(text.c_str(), nullptr, 10);
	return true;
}

} // namespace

bool bucket_plan::add_argument(const std::string &argument, std::string &error)
{
	const std::size_t colon = argument.find(':');
	std::uint64_t lo, hi;
	if (colon == std::string::npos) {
		if (!parse_count(argument, lo) || lo < 1 || lo > largest()) {
			error = "-b " + excerpt(argument) +
				": a bucket count is a whole number from 1 to " + limit_text();
			return false;
		}
		hi = lo;
	} else if (!parse_count(argument.substr(0, colon), lo) ||
		   !parse_count(argument.substr(colon + 1), hi) || lo < 1 || lo > hi ||
		   hi > largest()) {
		error = "-b " + excerpt(argument) +
			": a range is LO:HI with 1 <= LO <= HI <= " + limit_text();
		return false;
	}
	for (std::uint64_t c = lo; c <= hi; ++c) {
		if (!add(c)) {
			error = "the bucket counts asked for add up to more than " + limit_text() +
				" buckets, the most one run can hold, as tables live until the "
				"tool exits: ask for fewer";
			return false;
		}
	}
	return true;
}

std::string bucket_plan::add_suggested(std::size_t key_count)
{
	std::string left_out;
	bool added = false;
	for (std::uint64_t c : suggested_bucket_counts(key_count)) {
		if (add(c))
			added = true;
		else
			left_out += (left_out.empty() ? "" : ", ") + std::to_string(c);
	}
	if (left_out.empty())
		return "";
	std::string note = "--suggest leaves out " + left_out + " buckets: one run holds at most " +
			   limit_text() + " buckets in all";
	if (added)
		return note;
	// Nothing fitted: step down from the room left to a prime, from 50 to 47 for instance. Room of
	// 2 or less is taken as it is, and 0 adds nothing.
	std::uint64_t room = largest() - total_;
	while (room > 2 && !is_prime(room))
		--room;
	if (room >= 1 && add(room))
		note += "; it measures " + std::to_string(room) + " buckets instead";
	return note;
}

} // namespace stat_tool
