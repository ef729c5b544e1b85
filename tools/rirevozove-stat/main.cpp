// rirevozove-stat: how a set of keys spreads over tables of given bucket
// counts, measured on real tables of the library. A table's hash and size
// never change after creation, so the bucket count is worth choosing with
// the keys at hand.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <new>
#include <vector>
#include <string>
#include <sys/random.h>
#include <unistd.h>

#include "bucket_plan.hpp"
#include "stat.hpp"

using namespace stat_tool;

namespace {

// Parses the options, reads and deduplicates the keys, measures every planned bucket count and
// prints one report. run() settles the seed and the -b counts before it reads the keys, so that
// bad options fail early; suggested counts come later, as they depend on the number of keys. The
// findings gather in one report, which print_text() or print_json() writes to standard output,
// while errors, notes and progress go to standard error. The exit status is 2 for bad options or
// input and 1 when memory, a table, a random seed or the output fails.
const char usage[] = "Usage: rirevozove-stat [OPTION]... [FILE]\n"
		     "Show how the keys in FILE (or standard input, when FILE is - or absent)\n"
		     "spread over rirevozove tables of the given bucket counts.\n"
		     "\n"
		     "Each line holds one key: 1 to 15 whitespace-separated 32-bit words in\n"
		     "decimal or 0x-hex; '#' starts a comment that runs to the end of the line;\n"
		     "blank lines are skipped. All keys must have the same number of words.\n"
		     "\n"
		     "  -b, --buckets=N      measure a table of N buckets (1 to %llu)\n"
		     "  -b, --buckets=LO:HI  measure every bucket count from LO to HI\n"
		     "      --suggest        measure the powers of two and the primes around\n"
		     "                       the number of keys, and suggest one of them (see\n"
		     "                       below); the default when no -b is given\n"
		     "      --keyed          measure keyed tables too, beside the exclusive-or\n"
		     "                       ones, with a seed drawn at random (not printed)\n"
		     "      --seed-file=FILE read the keyed tables' seed from FILE (- for\n"
		     "                       standard input): one 64-bit number in decimal or\n"
		     "                       0x-hex; implies --keyed; warns when FILE's mode\n"
		     "                       lets other users read it\n"
		     "      --seed=SEED      the seed on the command line, where other users\n"
		     "                       can read it (ps, /proc); kept for old scripts,\n"
		     "                       prefer --seed-file\n"
		     "      --show-seed      print the seed drawn for --keyed, to repeat a run\n"
		     "                       with --seed-file; implies --keyed\n"
		     "      --json           print the results as JSON\n"
		     "  -h, --help           print this help and exit\n"
		     "      --version        print the version and exit\n"
		     "\n"
		     "-b may be given more than once; each bucket count is measured once, and\n"
		     "the counts are reported in ascending order. Tables live until the tool\n"
		     "exits, so one run holds at most %llu buckets in all (with --keyed, two\n"
		     "tables of each count).\n"
		     "\n"
		     "Each table hashes a key as the exclusive-or of its words modulo the bucket\n"
		     "count, as the library does. For each bucket count the tool prints the\n"
		     "memory of the table's header and bucket heads, the empty buckets, the\n"
		     "longest chain, the mean number of entries compared to find a key that is\n"
		     "in the table (hit) and to miss one that falls into a bucket chosen\n"
		     "uniformly (miss), the most compared at worst (the longest chain, which a\n"
		     "miss that falls into it walks whole), and a histogram of chain lengths.\n"
		     "Where linking the keys costs at most 8 compares a key, the figures are\n"
		     "the library's own (zelvarke_get_stats()) of the keys linked; beyond that\n"
		     "they are counted, and a line says so. Keys equal to an earlier key would\n"
		     "be refused by the table and are counted as duplicates.\n"
		     "When the exclusive-or of the words takes far fewer values than there are\n"
		     "keys, no bucket count helps, and the tool says so. A keyed table hashes\n"
		     "the words with a secret seed instead (zelvarke_init_table_keyed()). The\n"
		     "tool never prints a seed it is given, nor what a bad one holds.\n"
		     "\n"
		     "--suggest weighs memory against walks: each bucket head costs a pointer,\n"
		     "and random keys walk 1 + (keys - 1) / (2 buckets) entries a hit, so\n"
		     "twice the buckets beyond one per key save a quarter of a compare or less.\n"
		     "It suggests the fewest buckets, at least one per key (load at most 1), at\n"
		     "which a hit walks at most 10 %% more than random keys would; failing that,\n"
		     "the fewest of them whose walk is within 10 %% of their shortest. It prints\n"
		     "the suggestion's memory and load, why it was picked, and what the\n"
		     "shortest walk measured would cost.\n"
		     "\n"
		     "Exit status: 0 on success, 1 when memory runs out for the keys or a\n"
		     "table or standard output cannot be written, 2 on bad options or input\n"
		     "(the message names the line).\n";

// Returns the exit status for bad options or input, so that a caller can report and leave in one
// statement.
int fail(const std::string &message)
{
	std::fprintf(stderr, "rirevozove-stat: %s\n", message.c_str());
	return 2;
}

// A seed on the command line can be read by every user of the machine
// (ps, /proc/PID/cmdline) until it is overwritten; overwriting it at once
// narrows that window, but only --seed-file closes it.
bool take_command_line_seed(char *text, std::uint64_t &seed)
{
	// Parsing comes first, since memset() destroys the text. The overwriting happens for a
	// malformed seed too, and in place, so the length stays the same.
	const bool ok = parse_seed(text, seed);
	std::memset(text, 'x', std::strlen(text));
	return ok;
}

// A fresh seed from the kernel, as a program that creates keyed tables
// would draw its own.
bool random_seed(std::uint64_t &seed)
{
	// getrandom() returns -1 on failure and the number of bytes otherwise; anything but a full
	// seed counts as failure, so a partly filled one is not used.
	return getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed);
}

// Set by run() when standard error is a terminal, so that redirected messages hold no progress
// lines.
bool show_progress = false;

void reading_progress(std::size_t keys_read)
{
	// The carriage return makes each count overwrite the one before.
	std::fprintf(stderr, "\rrirevozove-stat: %zu keys read", keys_read);
}

// Standard output must take the whole report; a full disk or a closed
// pipe is a failure, not a success with nothing written.
int finish_output()
{
	// fflush() pushes out what is still buffered; ferror() also catches a write that failed
	// earlier, while the report was being printed.
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		std::fprintf(stderr, "rirevozove-stat: cannot write the results: %s\n",
			     std::strerror(errno));
		return 1;
	}
	return 0;
}

} // namespace

static int run(int argc, char **argv)
{
	enum {
		// Values from 256 up lie outside the range of a character, so the long-only options cannot
		// collide with 'b', 'h' or the '?' that getopt_long() returns for an error.
		opt_suggest = 256,
		opt_json,
		opt_keyed,
		opt_seed,
		opt_seed_file,
		opt_show_seed,
		opt_version
	};
	static const option options[] = {
		{"buckets", required_argument, nullptr, 'b'},
		{"suggest", no_argument, nullptr, opt_suggest},
		{"keyed", no_argument, nullptr, opt_keyed},
		{"seed", required_argument, nullptr, opt_seed},
		{"seed-file", required_argument, nullptr, opt_seed_file},
		{"show-seed", no_argument, nullptr, opt_show_seed},
		{"json", no_argument, nullptr, opt_json},
		{"help", no_argument, nullptr, 'h'},
		{"version", no_argument, nullptr, opt_version},
		{nullptr, 0, nullptr, 0},
	};
	// Kept as text until all options are read: the limit on the counts depends on whether keyed
	// tables are measured, which a later option may still decide.
	std::vector<std::string> bucket_arguments;
	report r;
	bool json = false;
	int seeds_given = 0;
	const char *seed_file = nullptr;
	for (int c; (c = getopt_long(argc, argv, "b:h", options, nullptr)) != -1;) {
		switch (c) {
		case 'b':
			bucket_arguments.push_back(optarg);
			break;
		case opt_suggest:
			r.suggest = true;
			break;
		case opt_json:
			json = true;
			break;
		case opt_keyed:
			r.hash.keyed = true;
			break;
		case opt_seed:
			++seeds_given;
			// optarg points into argv, so the overwriting reaches the command line itself.
			if (!take_command_line_seed(optarg, r.hash.seed))
				return fail(
					"--seed: a seed is a 64-bit number in decimal or 0x-hex "
					"(what was given is not shown)");
			break;
		case opt_seed_file:
			++seeds_given;
			seed_file = optarg;
			break;
		case opt_show_seed:
			r.show_seed = true;
			break;
		case 'h':
			// The usage text is a printf() format: its two %llu both take the cap, and a literal
			// percent sign in it has to be written %%.
			std::printf(usage, static_cast<unsigned long long>(max_total_buckets),
				    static_cast<unsigned long long>(max_total_buckets));
			return finish_output();
		case opt_version:
			std::printf("rirevozove-stat %s\n", RIREVOZOVE_STAT_VERSION);
			return finish_output();
		default:
			std::fputs("Try 'rirevozove-stat --help'.\n", stderr);
			return 2;
		}
	}
	if (argc - optind > 1)
		return fail("one input file at most; try --help");
	// getopt_long() by default moves operands behind the options, so argv[optind] is the file
	// wherever it stood on the command line.
	const std::string path = optind < argc ? argv[optind] : "-";

	// Both seed options raise the same counter, so any two of them clash, the same option given
	// twice included.
	if (seeds_given > 1)
		return fail("one seed at most: give --seed-file or --seed once");
	r.seed_given = seeds_given == 1;
	if (r.seed_given && r.show_seed)
		return fail("--show-seed prints a seed the tool draws; a seed you give is never "
			    "printed");
	// One stream cannot supply both seed and keys. The path is also "-" when no FILE was named, so
	// --seed-file=- on its own is refused too.
	if (seed_file && std::strcmp(seed_file, "-") == 0 && path == "-")
		return fail("--seed-file=- reads the seed from standard input, so the keys must "
			    "come from a FILE");
	std::string seed_error, seed_warning;
	if (seed_file && !read_seed_file(seed_file, r.hash.seed, seed_error, seed_warning))
		return fail(seed_error);
	if (!seed_warning.empty())
		std::fprintf(stderr, "rirevozove-stat: warning: %s\n", seed_warning.c_str());
	// A seed given or to be shown implies keyed tables. This must be settled before the plan is
	// built, as it decides how many tables each count costs.
	r.hash.keyed = r.hash.keyed || r.seed_given || r.show_seed;
	if (r.hash.keyed && !r.seed_given && !random_seed(r.hash.seed)) {
		std::fprintf(stderr, "rirevozove-stat: cannot draw a seed: %s\n",
			     std::strerror(errno));
		return 1;
	}

	// With two tables per count, a cap of 1000 buckets would leave 500 for all the counts
	// together.
	bucket_plan plan(max_total_buckets, r.hash.keyed ? 2 : 1);
	std::string error;
	for (const std::string &argument : bucket_arguments)
		if (!plan.add_argument(argument, error))
			return fail(error);
	// Without this, a run with no -b would have an empty plan and measure nothing.
	if (bucket_arguments.empty())
		r.suggest = true;

	show_progress = isatty(STDERR_FILENO);
	key_set keys;
	input_error bad;
	const bool read = read_keys(path, keys, bad, show_progress ? reading_progress : nullptr);
	// Also decides whether the loop over the tables shows progress, since small key sets finish
	// without needing it.
	const bool large = keys.count() > 1000000;
	if (show_progress && large)
		std::fputc('\n', stderr);
	if (!read) {
		std::string where = path == "-" ? "standard input" : path;
		if (bad.line)
			where.append(":").append(std::to_string(bad.line));
		return fail(where + ": " + bad.message);
	}

	// Taken before remove_duplicates(), since the report works out the distinct keys as keys minus
	// duplicates.
	r.keys = keys.count();
	r.key_words = keys.key_words;
	r.duplicates = remove_duplicates(keys);
	r.reach = measure_xor_reach(keys);
	// The -b counts are already in the plan, so the suggested ones get only the room these leave.
	// A count that does not fit brings a note, not a failure.
	if (r.suggest) {
		const std::string note = plan.add_suggested(keys.count());
		if (!note.empty())
			std::fprintf(stderr, "rirevozove-stat: %s\n", note.c_str());
	}

	std::size_t done = 0;
	// The counts come from an ordered set, so the measurements are stored in ascending order with
	// each count once, and a count is enough to find its measurement again.
	for (int buckets : plan.counts()) {
		if (show_progress && large)
			std::fprintf(stderr, "\rrirevozove-stat: table %zu of %zu", ++done,
				     plan.counts().size());
		measurement m;
		m.buckets = buckets;
		m.table_bytes = table_bytes(buckets);
		// The default hash_choice gives the exclusive-or table, measured in every run; the keyed
		// one is built only when asked for, and not at all if the first fails.
		if (!measure(keys, buckets, hash_choice{}, m.xor_spread) ||
		    (r.hash.keyed && !measure(keys, buckets, r.hash, m.keyed_spread))) {
			std::fprintf(stderr,
				     "rirevozove-stat: cannot create a table of %d buckets\n",
				     buckets);
			return 1;
		}
		r.measured.push_back(std::move(m));
	}
	if (show_progress && large)
		std::fputc('\n', stderr);

	// When the exclusive-or collapses no count is picked for it, and the printers show an unset
	// suggestion as none. The keyed suggestion does not depend on this, as keyed tables hash the
	// words differently.
	if (r.suggest && !r.reach.collapsed)
		r.xor_suggestion = pick_suggestion(r.measured, keys.count(), false);
	if (r.suggest && r.hash.keyed)
		r.keyed_suggestion = pick_suggestion(r.measured, keys.count(), true);
	if (json)
		print_json(r);
	else
		print_text(r);
	return finish_output();
}

int main(int argc, char **argv)
{
	// Containers throw std::bad_alloc when keys or records do not fit; catching it here gives a
	// message and status 1 in place of an abort.
	try {
		return run(argc, argv);
	} catch (const std::bad_alloc &) {
		std::fputs("rirevozove-stat: not enough memory for the keys, tables and records\n",
			   stderr);
		return 1;
	}
}
