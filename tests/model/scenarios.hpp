// The write protocol under Relacy: one writer thread runs one of the
// detail layer's write calls while two readers run one kind of lookup, on
// the fixture of scenario.hpp, under every schedule the checker's bound
// allows and its relaxed memory model. Readers check what the protocol
// promises them:
//   - a key present for the whole of a lookup is found;
//   - an entry found carries the key asked for, and its record was wholly
//     written (its payload, which the checker sees as a plain variable, is
//     ordered before the reader's read, and its state byte says linked
//     unless the writer is taking that very entry out);
//   - a walk visits every entry linked for its whole duration exactly once;
//   - nothing is read of a record after the grace period that follows its
//     removal (the writer poisons it then).
#pragma once

#include <string>
#include <vector>

#include "scenario.hpp"

namespace rirevozove::model {

enum class write_call {
	insert,
	find_or_insert,
	replace_head,
	replace_middle,
	replace_as_insert,
	remove_by_key,
	remove_entry,
};
enum class lookup { find, find_context, find_batch, cxx_find, walk };

constexpr const char *name_of(write_call w)
{
	constexpr const char *names[] = {"insert",         "find_or_insert",    "replace_head",
					 "replace_middle", "replace_as_insert", "remove_by_key",
					 "remove_entry"};
	return names[static_cast<int>(w)];
}
constexpr const char *name_of(lookup l)
{
	constexpr const char *names[] = {"find", "find_context", "find_batch", "cxx_find", "walk"};
	return names[static_cast<int>(l)];
}

// The record the writer takes out, if any, and the one whose key a reader
// looks up beside the stable A.
constexpr int taken_out(write_call w)
{
	switch (w) {
	case write_call::replace_head:
		return C;
	case write_call::replace_middle:
	case write_call::remove_by_key:
	case write_call::remove_entry:
		return B;
	default:
		return -1;
	}
}
constexpr bool links_new(write_call w)
{
	return w == write_call::insert || w == write_call::find_or_insert ||
	       w == write_call::replace_as_insert;
}
constexpr bool replaces(write_call w)
{
	return w == write_call::replace_head || w == write_call::replace_middle;
}
// The key the first reader looks up: the one the write call is about.
constexpr int touched(write_call w)
{
	return links_new(w) ? N : taken_out(w);
}

template <write_call Write, lookup Look, bool Mixed, bool Keyed>
struct scenario : rl::test_suite<scenario<Write, Look, Mixed, Keyed>, 1 + readers> {
	using hash_type = typename hash_of<Keyed>::type;
	// A uniform table's readers and writer compare without checking
	// each entry's length; a table that may hold other lengths checks.
	using reader_keys = std::conditional_t<Mixed, detail::length_checked_keys<words>,
					       detail::length_trusted_keys<words>>;
	using writer_keys = reader_keys;
	using cxx_table = rirevozove::table<record, &record::h>;

	static inline const key_set<Keyed> keys{};

	memory mem;
	sections reading;
	model_table table{};
	record rec[records];

	static std::string name()
	{
		return std::string(name_of(Write)) + "." + name_of(Look) + "." +
		       (Mixed ? "mixed" : "uniform") + "." + (Keyed ? "keyed" : "xor");
	}

	detail::table_view view() noexcept
	{
		return detail::make_view(&table.header, detail::reciprocal_of(buckets));
	}
	hash_type hash() const noexcept { return hash_of<Keyed>::make(); }

	void before()
	{
		current = &mem;
		table_keyed = Keyed;
		table_uniform = !Mixed;
		table.header.bucket_count = buckets;
		table.header.key_words = words;
		for (int r = 0; r < records; ++r) {
			record &x = rec[r];
			std::memcpy(x.h.key.data(), keys.key[r], sizeof keys.key[r]);
			x.h.entry.data_offset = static_cast<std::int16_t>(
				-static_cast<std::ptrdiff_t>(offsetof(record, h)));
			x.expected = 10 + r;
		}
		// In a mixed table B is an entry of one word, which equals any
		// key that starts with its word.
		if constexpr (Mixed)
			rec[B].h.entry.key_words = 1;
		// The new entry takes the key of the one it replaces.
		if constexpr (replaces(Write))
			rec[N].h.key = rec[taken_out(Write)].h.key;

		for (auto &head : table.heads)
			mem.add(head, role::head);
		mem.add(table.header.entry_count, role::count);
		for (auto &x : rec) {
			mem.add(x.h.entry.next, role::next);
			auto *bytes = reinterpret_cast<unsigned char *>(&x.h.entry);
			mem.add(bytes[offsetof(zelvarke_entry, tag) + 1], role::state);
		}
		reading.reset();
		for (int r : {A, B, C, D}) {
			rec[r].payload($) = rec[r].expected;
			RL_ASSERT((detail::insert<writer_keys>(view(), hash(), &rec[r].h.entry)));
		}
		rec[N].payload($) = 0;
	}

	void thread(unsigned index)
	{
		if (index == 0)
			write();
		else
			read(static_cast<int>(index) - 1);
	}

	// Waits out the readers that may stand on @r, then poisons it.
	void retire(int r)
	{
		if (run_settings.planted != plant::no_grace_period)
			reading.wait_for_readers();
		rec[r].payload($) = poisoned;
	}

	void write()
	{
		record &n = rec[N];
		zelvarke_entry *entry = &n.h.entry;
		const detail::table_view v = view();
		const hash_type h = hash();
		n.payload($) = n.expected;
		switch (Write) {
		case write_call::insert:
			mem.now = operation::link;
			RL_ASSERT((detail::insert<writer_keys>(v, h, entry)));
			break;
		case write_call::find_or_insert:
			mem.now = operation::link;
			RL_ASSERT((detail::find_or_insert<writer_keys>(v, h, entry) == entry));
			break;
		case write_call::replace_head:
		case write_call::replace_middle:
		case write_call::replace_as_insert: {
			zelvarke_entry *old = nullptr;
			mem.now = operation::replace;
			RL_ASSERT((detail::replace<writer_keys>(v, h, entry, &old)));
			const int out = taken_out(Write);
			RL_ASSERT(old == (out < 0 ? nullptr : &rec[out].h.entry));
			break;
		}
		case write_call::remove_by_key:
			mem.now = operation::unlink;
			RL_ASSERT((detail::remove_by_key<writer_keys>(v, h, rec[B].h.key.data())));
			break;
		case write_call::remove_entry:
			mem.now = operation::unlink;
			RL_ASSERT((detail::remove_entry<writer_keys>(v, h, &rec[B].h.entry)));
			break;
		}
		mem.now = operation::none;
		const int out = taken_out(Write);
		if (out >= 0) {
			if (run_settings.planted == plant::cleared_next)
				detail::shared_word<zelvarke_entry *>(rec[out].h.entry.next)
					.store(nullptr, std::memory_order_relaxed);
			retire(out);
		}
	}

	int which_record(const zelvarke_entry *e) const
	{
		for (int r = 0; r < records; ++r)
			if (e == &rec[r].h.entry)
				return r;
		RL_ASSERT(!"an entry that is no record of the table");
		return -1;
	}

	// What a reader may say of a record it reached.
	void check_record(const zelvarke_entry *e)
	{
		const int r = which_record(e);
		RL_ASSERT(rec[r].payload($) == rec[r].expected);
		if (r != taken_out(Write))
			RL_ASSERT(detail::state_of(e) == ZELVARKE_STATE_LINKED);
	}

	// Whether the key of @r is in the table for the whole of any lookup.
	static constexpr bool present_throughout(int r)
	{
		return r == A || r == D || (replaces(Write) && r == taken_out(Write));
	}

	void check_found(int r, const zelvarke_entry *e)
	{
		if (present_throughout(r))
			RL_ASSERT(e != nullptr);
		if (!e)
			return;
		RL_ASSERT(detail::compare_key(e, keys.key[r]) == 0);
		check_record(e);
	}

	void look_up(int r)
	{
		const std::uint32_t *key = keys.key[r];
		switch (Look) {
		case lookup::find:
			check_found(r, detail::find<reader_keys>(view(), hash(), key, nullptr));
			break;
		case lookup::find_context: {
			int context = -1;
			zelvarke_entry *e =
				detail::find<reader_keys>(view(), hash(), key, &context);
			RL_ASSERT(context == (r == D ? 1 : 0));
			check_found(r, e);
			break;
		}
		case lookup::cxx_find: {
			const cxx_table t(&table.header);
			RL_ASSERT(t.valid() && t.is_keyed() == Keyed);
			record *found = t.find(typename cxx_table::key_type(rec[r].h.key));
			check_found(r, found ? &found->h.entry : nullptr);
			break;
		}
		default:
			break;
		}
	}

	// Both readers look up the key the writer is about, the stable A
	// behind it in the chain and D in the other bucket; a walk reader
	// walks the whole table.
	void read(int reader)
	{
		reading.enter(reader);
		if constexpr (Look == lookup::walk) {
			walk();
		} else if constexpr (Look == lookup::find_batch) {
			batch();
		} else {
			look_up(reader == 0 ? touched(Write) : A);
			if (reader == 1)
				look_up(D);
		}
		reading.leave(reader);
	}

	// The staged batch itself (a table this small would take the plain
	// loop): every head fetched, then every first entry, then each
	// second, then each chain walked.
	void batch()
	{
		const int wanted[] = {touched(Write), A, D};
		std::uint32_t batch_keys[3][words];
		for (int i = 0; i < 3; ++i)
			std::memcpy(batch_keys[i], keys.key[wanted[i]], sizeof batch_keys[i]);
		zelvarke_entry *found[3] = {};
		auto store = [&found](std::int64_t i, zelvarke_entry *e) { found[i] = e; };
		detail::find_in_groups<reader_keys, true>(view(), hash(), &batch_keys[0][0], words,
							  3, store);
		for (int i = 0; i < 3; ++i)
			check_found(wanted[i], found[i]);
	}

	void walk()
	{
		int seen[records] = {};
		int context = 0;
		int steps = 0;
		const detail::table_view v = view();
		for (zelvarke_entry *e = rirevozove::next_entry(v, nullptr, &context); e;
		     e = rirevozove::next_entry(v, e, &context)) {
			RL_ASSERT(++steps <= records);
			check_record(e);
			++seen[which_record(e)];
		}
		for (int r = 0; r < records; ++r)
			RL_ASSERT(seen[r] <= 1);
		RL_ASSERT(seen[A] == 1 && seen[D] == 1);
		if constexpr (links_new(Write)) {
			RL_ASSERT(seen[B] == 1 && seen[C] == 1);
		} else if constexpr (replaces(Write)) {
			// The walk reads the one link to the replaced place once.
			RL_ASSERT(seen[taken_out(Write)] + seen[N] == 1);
			RL_ASSERT(seen[Write == write_call::replace_head ? B : C] == 1);
		} else {
			RL_ASSERT(seen[C] == 1 && seen[N] == 0);
		}
	}
};

/* A scenario by name, and how to run it under the checker. */
struct runner {
	std::string name;
	bool (*run)(rl::test_params &);
};

template <write_call W, lookup L, bool Mixed, bool Keyed> void add(std::vector<runner> &all)
{
	using s = scenario<W, L, Mixed, Keyed>;
	all.push_back({s::name(), [](rl::test_params &p) { return rl::simulate<s>(p); }});
}

template <write_call W, lookup L> void add_tables(std::vector<runner> &all)
{
	add<W, L, false, false>(all);
	add<W, L, false, true>(all);
	add<W, L, true, false>(all);
	add<W, L, true, true>(all);
}

template <write_call W> void add_lookups(std::vector<runner> &all)
{
	add_tables<W, lookup::find>(all);
	add_tables<W, lookup::find_context>(all);
	add_tables<W, lookup::find_batch>(all);
	add_tables<W, lookup::cxx_find>(all);
	add_tables<W, lookup::walk>(all);
}

/* Each write call's scenarios are compiled in a file of their own, which
 * instantiates add_lookups() for it (CMakeLists.txt makes the files). */
extern template void add_lookups<write_call::insert>(std::vector<runner> &);
extern template void add_lookups<write_call::find_or_insert>(std::vector<runner> &);
extern template void add_lookups<write_call::replace_head>(std::vector<runner> &);
extern template void add_lookups<write_call::replace_middle>(std::vector<runner> &);
extern template void add_lookups<write_call::replace_as_insert>(std::vector<runner> &);
extern template void add_lookups<write_call::remove_by_key>(std::vector<runner> &);
extern template void add_lookups<write_call::remove_entry>(std::vector<runner> &);

} // namespace rirevozove::model
