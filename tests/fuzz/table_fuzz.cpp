// Differential fuzzing: the input is read as a program of operations on a
// few tables of different shapes, with the exclusive-or hash and keyed, and
// every answer the library gives is compared with a plain model of what
// each table should hold. Any disagreement aborts. Every lookup is asked
// of the exported calls and of the inline lookups that C callers compile
// (rirevozove/inline.h, compiled as C in inline_lookups.c), which must
// give the same answers. The program runs twice, on two sets of table
// shapes: the key lengths of the second are those the first lacks.
//
// The model keeps each bucket's chain in order, newest first, so that it
// can predict find, removal, iteration, find-or-insert, replacement, a
// safe walk that removes every entry, and the stats exactly, including the odd cases:
// entries whose own key length differs from the table's, and empty keys
// that equal every key. Every shape is there twice: created as before,
// holding entries of any length, and uniform, refusing every other length;
// each program runs on both.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inline_lookups.h"
#include "rirevozove.h"
#include "rirevozove/detail/halfsiphash.hpp"

namespace {

#define EXPECT(cond)                                                                          \
	do {                                                                                  \
		if (!(cond)) {                                                                \
			std::fprintf(stderr, "%s:%d: disagreement: %s\n", __FILE__, __LINE__, \
				     #cond);                                                  \
			std::abort();                                                         \
		}                                                                             \
	} while (0)

constexpr int max_words = ZELVARKE_MAX_KEY_WORDS;
constexpr int record_count = 24;

struct record {
	zelvarke_entry entry;
	std::uint32_t key[max_words];
	int table = -1; // which table holds it, by the model
};

struct shape {
	int bucket_count;
	int key_words;
	bool keyed = false;
	std::uint64_t seed = 0;
};

// Two sets of sixteen shapes, one set a run of the program (the high nibble
// of an operation byte picks the table in it); in each the same shapes
// twice, hashed by exclusive-or, then keyed. Each shape is a table created
// as before and a uniform table, each set of either a run.
constexpr shape shapes[] = {{1, 1},
			    {2, 2},
			    {7, 2},
			    {16, 4},
			    {13, 15},
			    {8, 0},
			    {31, 1},
			    {64, 4},
			    {1, 1, true, 0},
			    {2, 2, true, ~std::uint64_t{0}},
			    {7, 2, true, 1},
			    {16, 4, true, 0x0706050403020100},
			    {13, 15, true, 0xfedcba9876543210},
			    {8, 0, true, 5},
			    {31, 1, true, 0x8000000000000000},
			    {64, 4, true, 0xffffffff},
			    {5, 3},
			    {1, 3},
			    {11, 5},
			    {4, 6},
			    {9, 7},
			    {32, 8},
			    {3, 11},
			    {17, 14},
			    {5, 3, true, 3},
			    {1, 3, true, 0x0123456789abcdef},
			    {11, 5, true, 0},
			    {4, 6, true, 7},
			    {9, 7, true, ~std::uint64_t{1}},
			    {32, 8, true, 0x5555aaaa5555aaaa},
			    {3, 11, true, 2},
			    {17, 14, true, 0x00000000ffffffff}};
constexpr int shape_count = sizeof shapes / sizeof shapes[0];
// Tables 0 to shape_count - 1 are created as before, the next as many are
// uniform tables of the same shapes.
constexpr int table_count = 2 * shape_count;
constexpr int tables_per_run = 16;
static_assert(shape_count % tables_per_run == 0);

constexpr const shape &shape_of(int t)
{
	return shapes[t % shape_count];
}

constexpr bool uniform(int t)
{
	return t >= shape_count;
}

struct model_table {
	zelvarke_table *table;
	std::vector<std::vector<int>> chains; // record indices, newest first
	int count = 0;
	// For the inline lookups: a handle made for the table's key length,
	// and one made for another length, whose lookups make the exported
	// calls.
	zelvarke_lookup lookup;
	zelvarke_lookup other_length;
};

record records[record_count];
model_table tables[table_count];

// The input, read a byte at a time; zeros once it runs out.
struct reader {
	const std::uint8_t *data;
	std::size_t size;
	std::uint8_t byte()
	{
		if (!size)
			return 0;
		--size;
		return *data++;
	}
	std::uint32_t word()
	{
		// Mostly small values, so that keys collide and chains share
		// buckets; sometimes the full range.
		std::uint8_t kind = byte();
		if (kind < 200)
			return kind % 8;
		std::uint32_t w = 0;
		for (int i = 0; i < 4; ++i)
			w = w << 8 | byte();
		return w;
	}
};

int model_bucket(const shape &s, const std::uint32_t *key)
{
	if (s.key_words <= 0)
		return 0;
	std::uint32_t h = 0;
	if (s.keyed) {
		h = rirevozove::detail::halfsiphash(s.seed, key, s.key_words);
	} else {
		for (int i = 0; i < s.key_words; ++i)
			h ^= key[i];
	}
	return static_cast<int>(h % static_cast<std::uint32_t>(s.bucket_count));
}

int model_compare(const record &r, const std::uint32_t *key)
{
	for (unsigned i = 0; i < r.entry.key_words; ++i) {
		if (r.key[i] != key[i])
			return r.key[i] < key[i] ? -1 : 1;
	}
	return 0;
}

// Index in the chain of the first record whose key compares equal, or -1.
int first_equal(const std::vector<int> &chain, const std::uint32_t *key)
{
	for (std::size_t i = 0; i < chain.size(); ++i) {
		if (model_compare(records[chain[i]], key) == 0)
			return static_cast<int>(i);
	}
	return -1;
}

void set_up_once()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	for (int t = 0; t < table_count; ++t) {
		const shape &s = shape_of(t);
		if (uniform(t))
			tables[t].table = zelvarke_create_table(
				s.bucket_count, s.key_words, "fuzz", t,
				ZELVARKE_TABLE_UNIFORM | (s.keyed ? ZELVARKE_TABLE_KEYED : 0u),
				s.seed);
		else
			tables[t].table =
				s.keyed ? zelvarke_init_table_keyed(s.bucket_count, s.key_words,
								    "fuzz", t, s.seed)
					: zelvarke_init_table_extended(s.bucket_count, s.key_words,
								       "fuzz", t);
		EXPECT(tables[t].table);
		EXPECT(zelvarke_table_flags(tables[t].table) ==
		       ((uniform(t) ? ZELVARKE_TABLE_UNIFORM : 0u) |
			(s.keyed ? ZELVARKE_TABLE_KEYED : 0u)));
		tables[t].chains.assign(static_cast<std::size_t>(shape_of(t).bucket_count), {});
		const bool inline_path = !s.keyed && s.key_words >= 1;
		EXPECT(zelvarke_init_lookup(&tables[t].lookup, tables[t].table, s.key_words) ==
		       (inline_path ? 1 : 0));
		// A uniform table's inline lookups compare without the check of
		// each entry's length.
		EXPECT(tables[t].lookup.flags ==
		       (inline_path && uniform(t) ? ZELVARKE_TABLE_UNIFORM : 0u));
		EXPECT(zelvarke_init_lookup(&tables[t].other_length, tables[t].table,
					    s.key_words % max_words + 1) == 0);
	}
	for (record &r : records)
		zelvarke_init_entry(&r.entry, &r, 0, 1);
}

bool refuses_length(int t, const record &r)
{
	return uniform(t) && static_cast<int>(r.entry.key_words) != shape_of(t).key_words;
}

void unlink_in_model(int t, int bucket, std::size_t position)
{
	auto &chain = tables[t].chains[static_cast<std::size_t>(bucket)];
	records[chain[position]].table = -1;
	chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(position));
	--tables[t].count;
}

void op_set_key(reader &in)
{
	record &r = records[in.byte() % record_count];
	if (r.table >= 0)
		return; // a linked entry's key stays as it is
	int key_words = in.byte() % (max_words + 1);
	zelvarke_init_entry(&r.entry, &r, in.byte(), key_words);
	for (int i = 0; i < max_words; ++i)
		r.key[i] = i < key_words + 1 ? in.word() : 0;
	EXPECT(r.entry.state == ZELVARKE_STATE_FREE);
	EXPECT(zelvarke_get_data(&r.entry) == &r);
}

void op_insert(int t, reader &in)
{
	int index = in.byte() % record_count;
	record &r = records[index];
	if (r.table >= 0 && r.table != t)
		return; // one table per entry at a time
	model_table &m = tables[t];
	int bucket = model_bucket(shape_of(t), r.key);
	auto &chain = m.chains[static_cast<std::size_t>(bucket)];
	bool refused = r.table == t || refuses_length(t, r) || first_equal(chain, r.key) >= 0;
	EXPECT(zelvarke_insert(m.table, &r.entry) == (refused ? 0 : 1));
	if (!refused) {
		chain.insert(chain.begin(), index);
		r.table = t;
		++m.count;
	}
	EXPECT(r.entry.state == (r.table >= 0 ? ZELVARKE_STATE_LINKED : ZELVARKE_STATE_FREE));
}

// A key to look up: a record's own key, or words from the input.
void read_key(reader &in, std::uint32_t *key)
{
	std::uint8_t from = in.byte();
	if (from < 128) {
		const record &r = records[from % record_count];
		for (int i = 0; i < max_words; ++i)
			key[i] = r.key[i];
	} else {
		for (int i = 0; i < max_words; ++i)
			key[i] = i < 4 ? in.word() : 0;
	}
}

// The inline lookups of table t answer key as the model does (expected,
// in bucket), through both of its handles.
void expect_inline_lookups(int t, const std::uint32_t *key, zelvarke_entry *expected, int bucket)
{
	for (const zelvarke_lookup *lookup : {&tables[t].lookup, &tables[t].other_length}) {
		const int words = lookup->key_words;
		int context = -7;
		EXPECT(inline_find(lookup, key, words) == expected);
		EXPECT(inline_find_context(lookup, key, words, &context) == expected);
		EXPECT(context == bucket);
		EXPECT(inline_contains(lookup, key, words) == (expected != nullptr));
		EXPECT(inline_find_any_length(lookup, key, words) == expected);
	}
}

// The entry a find of key in table t must return, by the model.
zelvarke_entry *model_find(int t, const std::uint32_t *key)
{
	const auto &chain =
		tables[t].chains[static_cast<std::size_t>(model_bucket(shape_of(t), key))];
	int at = first_equal(chain, key);
	return at < 0 ? nullptr : &records[chain[static_cast<std::size_t>(at)]].entry;
}

void op_find(int t, reader &in, bool with_context)
{
	std::uint32_t key[max_words];
	read_key(in, key);
	model_table &m = tables[t];
	int bucket = model_bucket(shape_of(t), key);
	zelvarke_entry *expected = model_find(t, key);
	if (with_context) {
		int context = -7;
		EXPECT(zelvarke_find_context(m.table, key, &context) == expected);
		EXPECT(context == bucket);
	} else {
		EXPECT(zelvarke_find(m.table, key) == expected);
	}
	EXPECT(zelvarke_keys_to_index(m.table, key) == bucket);
	expect_inline_lookups(t, key, expected, bucket);
}

void op_remove_by_key(int t, const std::uint32_t *key)
{
	model_table &m = tables[t];
	int bucket = model_bucket(shape_of(t), key);
	int at = first_equal(m.chains[static_cast<std::size_t>(bucket)], key);
	EXPECT(zelvarke_remove_by_key(m.table, key) == (at >= 0 ? 1 : 0));
	if (at >= 0)
		unlink_in_model(t, bucket, static_cast<std::size_t>(at));
}

void op_remove_entry(int t, int index)
{
	model_table &m = tables[t];
	record &r = records[index];
	int bucket = model_bucket(shape_of(t), r.key);
	auto &chain = m.chains[static_cast<std::size_t>(bucket)];
	std::size_t at = 0;
	while (at < chain.size() && chain[at] != index)
		++at;
	bool present = at < chain.size();
	EXPECT(zelvarke_remove_entry(m.table, &r.entry) == (present ? 1 : 0));
	if (present)
		unlink_in_model(t, bucket, at);
	EXPECT(r.table != t);
}

// Walks the table and checks that it visits the model's records in bucket
// and chain order, each once. With remove_every > 0 it removes every such
// entry as it goes, alternating the two removals.
void op_iterate(int t, int remove_every)
{
	model_table &m = tables[t];
	std::vector<std::pair<int, int>> expected; // bucket, record
	for (std::size_t b = 0; b < m.chains.size(); ++b)
		for (int index : m.chains[b])
			expected.emplace_back(static_cast<int>(b), index);

	int context = 123;
	std::size_t step = 0;
	int removals = 0;
	for (zelvarke_entry *e = zelvarke_get_another_entry(m.table, nullptr, &context); e;
	     e = zelvarke_get_another_entry(m.table, e, &context), ++step) {
		EXPECT(step < expected.size());
		EXPECT(e == &records[expected[step].second].entry);
		EXPECT(context == expected[step].first);
		if (remove_every > 0 && step % static_cast<std::size_t>(remove_every) == 0) {
			int index = expected[step].second;
			// By key, the first equal entry of the chain goes: this
			// one, or an earlier one already visited when key
			// lengths differ. Either way the rest of the walk stays.
			if (removals++ % 2 == 0)
				op_remove_entry(t, index);
			else
				op_remove_by_key(t, records[index].key);
		}
	}
	EXPECT(step == expected.size());
	EXPECT(context == (expected.empty() ? 0 : expected.back().first));
}

// find_or_insert returns the first entry of the chain that is the record
// itself or has its key, changing nothing; with neither, the record is
// linked at the front.
void op_find_or_insert(int t, int index)
{
	record &r = records[index];
	if (r.table >= 0 && r.table != t)
		return;
	model_table &m = tables[t];
	if (refuses_length(t, r)) {
		EXPECT(zelvarke_find_or_insert(m.table, &r.entry) == nullptr);
		EXPECT(r.entry.state == ZELVARKE_STATE_FREE);
		return;
	}
	auto &chain = m.chains[static_cast<std::size_t>(model_bucket(shape_of(t), r.key))];
	zelvarke_entry *expected = &r.entry;
	for (int each : chain) {
		if (each == index || model_compare(records[each], r.key) == 0) {
			expected = &records[each].entry;
			break;
		}
	}
	EXPECT(zelvarke_find_or_insert(m.table, &r.entry) == expected);
	if (expected == &r.entry && r.table != t) {
		chain.insert(chain.begin(), index);
		r.table = t;
		++m.count;
	}
	EXPECT(r.entry.state == (r.table >= 0 ? ZELVARKE_STATE_LINKED : ZELVARKE_STATE_FREE));
}

// replace puts the record in the place of the first entry with its key,
// which keeps its own link and is marked free; with none, the record is
// linked at the front. A record already in the chain is refused.
void op_replace(int t, int index, bool ask)
{
	record &r = records[index];
	if (r.table >= 0 && r.table != t)
		return;
	model_table &m = tables[t];
	auto &chain = m.chains[static_cast<std::size_t>(model_bucket(shape_of(t), r.key))];
	zelvarke_entry *const untouched = &records[(index + 1) % record_count].entry;
	zelvarke_entry *replaced = untouched;
	const zelvarke_entry before = r.entry;
	const int result = zelvarke_replace(m.table, &r.entry, ask ? &replaced : nullptr);
	if (r.table == t || refuses_length(t, r)) {
		EXPECT(result == 0);
		EXPECT(replaced == untouched);
		EXPECT(r.entry.next == before.next && r.entry.state == before.state);
		return;
	}
	EXPECT(result == 1);
	EXPECT(r.entry.state == ZELVARKE_STATE_LINKED);
	const int at = first_equal(chain, r.key);
	if (at < 0) {
		EXPECT(!ask || replaced == nullptr);
		EXPECT(r.entry.next == (chain.empty() ? nullptr : &records[chain.front()].entry));
		chain.insert(chain.begin(), index);
		++m.count;
	} else {
		const std::size_t place = static_cast<std::size_t>(at);
		record &old = records[chain[place]];
		zelvarke_entry *after =
			place + 1 < chain.size() ? &records[chain[place + 1]].entry : nullptr;
		EXPECT(!ask || replaced == &old.entry);
		EXPECT(old.entry.state == ZELVARKE_STATE_FREE);
		EXPECT(old.entry.next == after);
		EXPECT(r.entry.next == after);
		old.table = -1;
		chain[place] = index;
	}
	r.table = t;
}

// Every entry removed in one safe walk, as a program empties a table to
// use it again: the walk visits the model's chains bucket by bucket, each
// newest first, and each removal unlinks the entry the walk stands on.
void op_remove_all(int t)
{
	model_table &m = tables[t];
	std::vector<int> expected;
	for (const auto &chain : m.chains)
		expected.insert(expected.end(), chain.begin(), chain.end());
	std::size_t visited = 0;
	zelvarke_entry *e, *next;
	int context;
	ZELVARKE_FOR_EACH_SAFE(m.table, e, next, context) {
		EXPECT(visited < expected.size());
		EXPECT(e == &records[expected[visited]].entry);
		EXPECT(zelvarke_remove_entry(m.table, e) == 1);
		EXPECT(e->state == ZELVARKE_STATE_FREE);
		++visited;
	}
	EXPECT(visited == expected.size());
	for (std::size_t b = 0; b < m.chains.size(); ++b) {
		EXPECT(ZELVARKE_TABLE_BUCKETS(m.table)[b] == nullptr);
		for (int index : m.chains[b])
			records[index].table = -1;
		m.chains[b].clear();
	}
	m.count -= static_cast<int>(expected.size());
	EXPECT(m.table->entry_count == m.count);
}

void op_stats(int t)
{
	const model_table &m = tables[t];
	zelvarke_stats stats;
	std::memset(&stats, 0xA5, sizeof stats);
	EXPECT(zelvarke_get_stats(m.table, &stats) == 1);
	std::int64_t entries = 0, empty = 0, longest = 0, hit_compares = 0;
	for (const auto &chain : m.chains) {
		const std::int64_t n = static_cast<std::int64_t>(chain.size());
		entries += n;
		empty += n == 0;
		longest = n > longest ? n : longest;
		hit_compares += n * (n + 1) / 2;
	}
	EXPECT(stats.entries == entries);
	EXPECT(stats.empty_buckets == empty);
	EXPECT(stats.longest_chain == longest);
	EXPECT(stats.bucket_count == shape_of(t).bucket_count);
	EXPECT(stats.hit_compares == hit_compares);
	for (std::int32_t word : stats.reserved)
		EXPECT(word == 0);
}

void op_offset(reader &in)
{
	record &r = records[in.byte() % record_count];
	record &other = records[in.byte() % record_count];
	// Every record lies within the offset's reach of every other.
	void *target = &other.key[in.byte() % max_words];
	zelvarke_set_offset(&r.entry, target);
	EXPECT(zelvarke_get_data(&r.entry) == target);
	zelvarke_set_offset(&r.entry, &r);
	EXPECT(zelvarke_get_data(&r.entry) == &r);
}

// Every record's key in one batch, laid out at the table's key length: each
// answer must be the entry a single find would give.
void op_find_batch(int t)
{
	const int stride = shape_of(t).key_words > 0 ? shape_of(t).key_words : 0;
	std::uint32_t keys[record_count * max_words] = {};
	zelvarke_entry *out[record_count];
	int expected_found = 0;
	for (int i = 0; i < record_count; ++i)
		std::copy(records[i].key, records[i].key + stride, keys + i * stride);
	int found = zelvarke_find_batch(tables[t].table, keys, record_count, out);
	for (int i = 0; i < record_count; ++i) {
		zelvarke_entry *expected = model_find(t, keys + i * stride);
		EXPECT(out[i] == expected);
		expected_found += expected != nullptr;
		expect_inline_lookups(t, keys + i * stride, expected,
				      model_bucket(shape_of(t), keys + i * stride));
	}
	EXPECT(found == expected_found);
}

void op_check(int t)
{
	op_find_batch(t);
	EXPECT(zelvarke_check_table(tables[t].table) == 1);
	EXPECT(zelvarke_check_tables() == 1);
}

void empty_all()
{
	for (int t = 0; t < table_count; ++t) {
		for (auto &chain : tables[t].chains) {
			while (!chain.empty())
				op_remove_entry(t, chain.front());
		}
		EXPECT(tables[t].table->entry_count == 0);
	}
}

// One run of the program on the set of tables from table first on.
void run(const std::uint8_t *data, std::size_t size, int first)
{
	reader in{data, size};
	while (in.size) {
		std::uint8_t op = in.byte();
		int t = first + (op >> 4) % tables_per_run;
		switch ((op & 15) % 15) {
		case 0:
			op_set_key(in);
			break;
		case 1:
		case 2:
			op_insert(t, in);
			break;
		case 3:
			op_find(t, in, false);
			break;
		case 4:
			op_find(t, in, true);
			break;
		case 5: {
			std::uint32_t key[max_words];
			read_key(in, key);
			op_remove_by_key(t, key);
			break;
		}
		case 6:
			op_remove_entry(t, in.byte() % record_count);
			break;
		case 7:
			op_iterate(t, 0);
			break;
		case 8:
			op_iterate(t, 1 + in.byte() % 3);
			break;
		case 9:
			op_offset(in);
			break;
		case 10:
			op_check(t);
			break;
		case 11:
			op_find_or_insert(t, in.byte() % record_count);
			break;
		case 12: {
			const int index = in.byte() % record_count;
			op_replace(t, index, in.byte() % 2 == 0);
			break;
		}
		case 13:
			op_remove_all(t);
			break;
		case 14:
			op_stats(t);
			break;
		}
		EXPECT(tables[t].table->entry_count == tables[t].count);
	}
	op_check(first);
	empty_all();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	set_up_once();
	for (int first = 0; first < table_count; first += tables_per_run)
		run(data, size, first);
	return 0;
}
