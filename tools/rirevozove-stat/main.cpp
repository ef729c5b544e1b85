// rirevozove-stat: how a set of keys spreads over tables of given bucket
// counts, measured on real tables of the library. A table's hash and size
// never change after creation, so the bucket count is worth choosing with
// the keys at hand.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>

#include "stat.hpp"

using namespace stat_tool;

namespace {

// Tables live until the process exits, so a run may only ask for so many
// bucket heads in all (2 GiB of them on a 64-bit machine).
constexpr unsigned long long max_total_buckets = 1ull << 28;

const char usage[] =
	"Usage: rirevozove-stat [OPTION]... [FILE]\n"
	"Show how the keys in FILE (or standard input, when FILE is - or absent)\n"
	"spread over rirevozove tables of the given bucket counts.\n"
	"\n"
	"Each line holds one key: 1 to 15 whitespace-separated 32-bit words in\n"
	"decimal or 0x-hex; '#' starts a comment that runs to the end of the line;\n"
	"blank lines are skipped. All keys must have the same number of words.\n"
	"\n"
	"  -b, --buckets=N      measure a table of N buckets (1 to 2147483647)\n"
	"  -b, --buckets=LO:HI  measure every bucket count from LO to HI\n"
	"      --suggest        measure the powers of two and the primes around\n"
	"                       the number of keys, and suggest one of them;\n"
	"                       the default when no -b is given\n"
	"      --json           print the results as JSON\n"
	"  -h, --help           print this help and exit\n"
	"\n"
	"-b may be given more than once. Each table hashes a key as the exclusive-or\n"
	"of its words modulo the bucket count, as the library does. For each bucket\n"
	"count the tool prints the empty buckets, the longest chain, the mean number\n"
	"of entries compared to find a key that is in the table (hit) and to miss\n"
	"one that falls into a bucket chosen uniformly (miss), and a histogram of\n"
	"chain lengths. Keys equal to an earlier key are refused by the table and\n"
	"counted as duplicates.\n"
	"\n"
	"Exit status: 0 on success, 1 when memory runs out for the keys or a\n"
	"table, 2 on bad options or input (the message names the line).\n";

int fail(const std::string &message)
{
	std::fprintf(stderr, "rirevozove-stat: %s\n", message.c_str());
	return 2;
}

bool parse_count(const std::string &text, long long &count)
{
	if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
	    text.size() > 10)
		return false;
	count = std::atoll(text.c_str());
	return count >= 1 && count <= INT_MAX;
}

// Adds the bucket counts that one -b names.
bool add_buckets(const std::string &arg, std::vector<int> &counts, std::string &error)
{
	const std::size_t colon = arg.find(':');
	long long lo, hi;
	if (colon == std::string::npos) {
		if (!parse_count(arg, lo)) {
			error = "-b " + arg + ": a bucket count is a whole number from 1 to 2147483647";
			return false;
		}
		hi = lo;
	} else if (!parse_count(arg.substr(0, colon), lo) ||
		   !parse_count(arg.substr(colon + 1), hi) || lo > hi) {
		error = "-b " + arg + ": a range is LO:HI with 1 <= LO <= HI <= 2147483647";
		return false;
	}
	unsigned long long total = 0;
	for (int c : counts)
		total += static_cast<unsigned long long>(c);
	for (long long c = lo; c <= hi; ++c) {
		total += static_cast<unsigned long long>(c);
		if (total > max_total_buckets) {
			error = "the bucket counts asked for add up to more than " +
				std::to_string(max_total_buckets) +
				" buckets, and tables live until the tool exits: ask for fewer";
			return false;
		}
		counts.push_back(static_cast<int>(c));
	}
	return true;
}

bool show_progress = false;

void reading_progress(std::size_t keys_read)
{
	std::fprintf(stderr, "\rrirevozove-stat: %zu keys read", keys_read);
}

} // namespace

int main(int argc, char **argv)
{
	enum { opt_suggest = 256, opt_json };
	static const option options[] = {
		{"buckets", required_argument, nullptr, 'b'},
		{"suggest", no_argument, nullptr, opt_suggest},
		{"json", no_argument, nullptr, opt_json},
		{"help", no_argument, nullptr, 'h'},
		{nullptr, 0, nullptr, 0},
	};
	std::vector<int> counts;
	bool suggest = false, json = false;
	std::string error;
	for (int c; (c = getopt_long(argc, argv, "b:h", options, nullptr)) != -1;) {
		switch (c) {
		case 'b':
			if (!add_buckets(optarg, counts, error))
				return fail(error);
			break;
		case opt_suggest: suggest = true; break;
		case opt_json: json = true; break;
		case 'h': std::fputs(usage, stdout); return 0;
		default: std::fputs("Try 'rirevozove-stat --help'.\n", stderr); return 2;
		}
	}
	if (argc - optind > 1)
		return fail("one input file at most; try --help");
	const std::string path = optind < argc ? argv[optind] : "-";
	if (counts.empty())
		suggest = true;

	show_progress = isatty(STDERR_FILENO);
	key_set keys;
	input_error bad;
	const bool read = read_keys(path, keys, bad, show_progress ? reading_progress : nullptr);
	const bool large = keys.count() > 1000000;
	if (show_progress && large)
		std::fputc('\n', stderr);
	if (!read) {
		std::string where = path == "-" ? "standard input" : path;
		if (bad.line)
			where.append(":").append(std::to_string(bad.line));
		return fail(where + ": " + bad.message);
	}

	if (suggest) {
		std::vector<int> more = suggested_bucket_counts(keys.count());
		for (int c : more)
			if (!add_buckets(std::to_string(c), counts, error))
				return fail(error);
	}

	record_block records(keys);
	if (!records.valid()) {
		std::fprintf(stderr, "rirevozove-stat: not enough memory for %zu keys\n",
			     keys.count());
		return 1;
	}
	std::vector<spread> spreads;
	for (std::size_t i = 0; i < counts.size(); ++i) {
		if (show_progress && large)
			std::fprintf(stderr, "\rrirevozove-stat: table %zu of %zu", i + 1, counts.size());
		spread s;
		if (!measure(records, keys.key_words, counts[i], s)) {
			std::fprintf(stderr, "rirevozove-stat: cannot create a table of %d buckets\n",
				     counts[i]);
			return 1;
		}
		spreads.push_back(std::move(s));
	}
	if (show_progress && large)
		std::fputc('\n', stderr);

	const int suggestion = suggest ? pick_suggestion(spreads) : 0;
	if (json)
		print_json(keys, spreads, suggestion);
	else
		print_text(keys, spreads, suggestion);
	return 0;
}
