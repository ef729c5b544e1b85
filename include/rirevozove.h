/*
 * rirevozove - fixed-size intrusive hash tables over caller-owned records.
 *
 * A caller embeds a zelvarke_entry in each of its records and writes the
 * record's key, up to fifteen 32-bit words, directly behind the entry:
 *
 *	struct flow {
 *		int id;
 *		zelvarke_entry entry;
 *		uint32_t key[4];	(must follow the entry, no gap)
 *	};
 *
 * Results: 1 for success or true, 0 for failure, refusal, absence or false;
 * pointers are NULL for none. Keys carry no length: each call says how many
 * words of a key it reads, and a shorter key is read past its end.
 *
 * Each kernel-doc comment below is the manual page of its name. What the
 * caller keeps (ownership, keys, threads) and what the checked build
 * checks are written once, in rirevozove(7).
 */
#ifndef RIREVOZOVE_H
#define RIREVOZOVE_H

#include <stdint.h>

/* This interface's version, the project's; a test keeps them equal. */
#define RIREVOZOVE_VERSION_MAJOR 1
#define RIREVOZOVE_VERSION_MINOR 2
#define RIREVOZOVE_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/*
 * ZELVARKE_API marks the exported calls, ZELVARKE_DATA the exported data.
 * With GCC on x86, a call is made through the GOT directly instead of
 * through a PLT stub (noplt), one jump less per call into the library.
 */
#if defined(__GNUC__)
#define ZELVARKE_DATA __attribute__((visibility("default")))
#if !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define ZELVARKE_API __attribute__((visibility("default"), noplt))
#else
#define ZELVARKE_API __attribute__((visibility("default")))
#endif
#else
#define ZELVARKE_DATA
#define ZELVARKE_API
#endif

/* Entry states, kept in the low nibble of the entry's fourth byte. */
#define ZELVARKE_STATE_FREE 5   /* initialised, or removed from a table */
#define ZELVARKE_STATE_LINKED 9 /* linked into a table */

/** ZELVARKE_MAX_KEY_WORDS - longest key an entry can carry, in 32-bit words */
#define ZELVARKE_MAX_KEY_WORDS 15

/**
 * struct zelvarke_entry - header that a caller embeds in its record
 * @data_offset: bytes from this header to the record's data
 * @tag:         a byte of the caller's; the library never reads it
 * @state:       ZELVARKE_STATE_FREE or ZELVARKE_STATE_LINKED
 * @key_words:   length of this entry's key in 32-bit words (0..15)
 * @next:        next entry of the same bucket chain, NULL at its end
 *
 * The first four fields share one 32-bit word; @state is the low nibble and
 * @key_words the high nibble of its fourth byte. The key is not a member: it
 * is the caller's array of uint32_t placed immediately after the header
 * (sizeof(zelvarke_entry) bytes after its start) and is reached with
 * ZELVARKE_ENTRY_KEY().
 */
typedef struct zelvarke_entry {
	int16_t data_offset;
	uint8_t tag;
	unsigned int state : 4;
	unsigned int key_words : 4;
	struct zelvarke_entry *next;
} zelvarke_entry;

/**
 * struct zelvarke_table - a fixed array of bucket chains
 * @next_table:   the table created just before this one, NULL for the oldest
 * @bucket_count: number of buckets, fixed at creation (at least 1)
 * @key_words:    key words the hash reads (0 or less: every key in bucket 0)
 * @user_value:   a word of the caller's; the library never reads it
 * @entry_count:  number of entries linked into the table
 *
 * The @bucket_count bucket heads, pointers to zelvarke_entry, follow the
 * header directly in the same heap block; ZELVARKE_TABLE_BUCKETS() reaches
 * them. Callers read these fields; only the library writes them.
 */
typedef struct zelvarke_table {
	struct zelvarke_table *next_table;
	int32_t bucket_count;
	int32_t key_words;
	int32_t user_value;
	int32_t entry_count;
} zelvarke_table;

/*
 * How the macros below are spelt in each language. In C they cast. In C++,
 * where callers build with -Wold-style-cast, -Wuseless-cast,
 * -Wcast-align=strict or -Wzero-as-null-pointer-constant, they call the
 * inline functions here instead, which take a pointer to an entry or a
 * table (const or not) and cast nothing the caller wrote, and their null
 * pointer is nullptr.
 */
#ifdef __cplusplus
extern "C++" {
namespace rirevozove {
namespace c_macros {

inline uint32_t *entry_key(const zelvarke_entry *entry)
{
	return reinterpret_cast<uint32_t *>(
		const_cast<zelvarke_entry *>(entry + 1));
}

inline zelvarke_entry **table_buckets(const zelvarke_table *table)
{
	return reinterpret_cast<zelvarke_entry **>(
		const_cast<zelvarke_table *>(table + 1));
}

inline void *entry_data(const zelvarke_entry *entry)
{
	return const_cast<char *>(reinterpret_cast<const char *>(entry)) +
	       entry->data_offset;
}

} /* namespace c_macros */
} /* namespace rirevozove */
}
#define ZELVARKE_IMPL_ENTRY_KEY(entry) \
	(::rirevozove::c_macros::entry_key(entry))
#define ZELVARKE_IMPL_TABLE_BUCKETS(table) \
	(::rirevozove::c_macros::table_buckets(table))
#define ZELVARKE_IMPL_ENTRY_DATA(entry) \
	(::rirevozove::c_macros::entry_data(entry))
#if __cplusplus >= 201103L
#define ZELVARKE_IMPL_NULL nullptr
#else
#define ZELVARKE_IMPL_NULL 0
#endif
#else
#define ZELVARKE_IMPL_ENTRY_KEY(entry) \
	((uint32_t *)((zelvarke_entry *)(entry) + 1))
#define ZELVARKE_IMPL_TABLE_BUCKETS(table) \
	((zelvarke_entry **)((zelvarke_table *)(table) + 1))
#define ZELVARKE_IMPL_ENTRY_DATA(entry) \
	((void *)((char *)(entry) +     \
		  ((const zelvarke_entry *)(entry))->data_offset))
#define ZELVARKE_IMPL_NULL 0
#endif

/**
 * ZELVARKE_ENTRY_KEY() - the key words that follow an entry header
 * @entry: the entry, not NULL
 *
 * The uint32_t array directly behind the header, where the caller writes
 * the key before inserting the entry and where every call reads it.
 */
#define ZELVARKE_ENTRY_KEY(entry) ZELVARKE_IMPL_ENTRY_KEY(entry)

/**
 * ZELVARKE_TABLE_BUCKETS() - the bucket heads that follow a table header
 * @table: the table, not NULL
 *
 * The bucket_count heads, each the newest entry of its chain or NULL. Read
 * them, never write them.
 */
#define ZELVARKE_TABLE_BUCKETS(table) ZELVARKE_IMPL_TABLE_BUCKETS(table)

/**
 * ZELVARKE_ENTRY_DATA() - the record of an entry, without a call
 * @entry: the entry, not NULL; C evaluates it twice
 *
 * The entry's address plus its data_offset, as a void pointer: what
 * zelvarke_get_data() gives for an entry that is not NULL.
 */
#define ZELVARKE_ENTRY_DATA(entry) ZELVARKE_IMPL_ENTRY_DATA(entry)

/* clang-format off */
/**
 * ZELVARKE_FOR_EACH_SAFE() - walk a table, allowing the body to remove and
 * free the current entry
 * @table:   the table
 * @entry:   a zelvarke_entry pointer variable: the current entry in the body
 * @next:    a zelvarke_entry pointer variable the walk keeps for itself
 * @context: an int variable the walk keeps for itself
 *
 * Visits the entries in the order of zelvarke_get_another_entry(), but asks
 * for the following entry (into @next) before the body runs, so that the
 * body may remove @entry (either removal) and free or reuse its record:
 *
 *	zelvarke_entry *e, *n;
 *	int context;
 *	ZELVARKE_FOR_EACH_SAFE(flows, e, n, context) {
 *		struct flow *f = ZELVARKE_ENTRY_DATA(e);
 *		if (f->idle_seconds > 60 && zelvarke_remove_entry(flows, e))
 *			free(f);
 *	}
 *
 * Still unsafe in the body: removing, freeing or moving any entry but
 * @entry - above all @next, which the walk reads on the next step - and
 * assigning to @next or @context. An entry inserted during the walk may or
 * may not be visited. In the body @context is the bucket of @next, not of
 * @entry (zelvarke_keys_to_index() gives that). The arguments are
 * evaluated more than once.
 */
#define ZELVARKE_FOR_EACH_SAFE(table, entry, next, context)                 \
	for ((entry) = zelvarke_get_another_entry((table), ZELVARKE_IMPL_NULL, \
						  &(context)),                 \
	    (next) = (entry) ? zelvarke_get_another_entry((table), (entry),    \
							  &(context))          \
			     : ZELVARKE_IMPL_NULL;                             \
	     (entry);                                                          \
	     (entry) = (next),                                                 \
	    (next) = (entry) ? zelvarke_get_another_entry((table), (entry),    \
							  &(context))          \
			     : ZELVARKE_IMPL_NULL)
/* clang-format on */

/**
 * zelvark_first_table - the registry of tables: the newest, NULL until one
 * is created
 *
 * Every table created is pushed onto the front of this list, which goes on
 * through each table's next_table, newest first, to the oldest. Tables are
 * never removed from it. Read it, never write it; zelvarke_check_tables()
 * walks it. Its prefix, zelvark_ where the calls have zelvarke_, is part of
 * the interface: the name stays as it is.
 */
ZELVARKE_DATA extern zelvarke_table *zelvark_first_table;

/**
 * zelvarke_set_offset() - point an entry at its data
 * @entry: the entry; NULL is ignored
 * @data:  the data, within -32768..+32767 bytes of @entry
 *
 * Stores @data minus @entry as a signed 16-bit offset. The distance is not
 * checked: a farther one keeps only its low 16 bits, and
 * zelvarke_get_data() then points a multiple of 64 KiB away from @data.
 */
ZELVARKE_API void zelvarke_set_offset(zelvarke_entry *entry, void *data);

/**
 * zelvarke_get_data() - reach an entry's data
 * @entry: the entry
 *
 * Return: @entry's address plus its data offset, or NULL for a NULL @entry.
 */
ZELVARKE_API void *zelvarke_get_data(zelvarke_entry *entry);

/**
 * zelvarke_init_entry() - prepare an entry header before first use
 * @entry:     the entry; NULL is ignored
 * @data:      the entry's data (see zelvarke_set_offset())
 * @tag:       a byte of the caller's; only its low 8 bits are kept
 * @key_words: the key's length in words, 0..15: the table's key length
 *
 * Marks the entry free and unlinked. The key words behind the header are
 * not touched: write them before inserting the entry. Only the low 4 bits
 * of @key_words are kept (16 becomes 0, and an empty key equals every
 * key); the checked build aborts on one outside 0..15. rirevozove(7), Keys,
 * says what an entry of another length than its table's does.
 */
ZELVARKE_API void zelvarke_init_entry(zelvarke_entry *entry, void *data,
				      int tag, int key_words);

/**
 * zelvarke_entry_in_table() - tell whether an entry is linked
 * @table: not consulted
 * @entry: the entry
 *
 * Return: 1 when @entry is linked into some table (any state but free),
 * 0 when it is free or NULL. It does not tell which table holds it.
 */
ZELVARKE_API int zelvarke_entry_in_table(zelvarke_table *table,
					 zelvarke_entry *entry);

/**
 * zelvark_key_cmp() - compare an entry's key with a key
 * @entry: the entry; its own key_words words are compared
 * @key:   the key; @entry->key_words words of it are read
 *
 * Compares word by word as unsigned numbers, the entry on the left. An
 * entry with an empty key equals every key. Its prefix, zelvark_ where the
 * other calls have zelvarke_, is part of the interface: the name stays as
 * it is.
 *
 * Return: -1, 0 or 1 as the entry's key is smaller, equal or larger;
 * 0 also when @entry or @key is NULL.
 */
ZELVARKE_API int zelvark_key_cmp(zelvarke_entry *entry, const uint32_t *key);

/**
 * zelvarke_init_table_extended() - create a table and register it
 * @bucket_count: number of buckets, at least 1
 * @key_words:    key words the hash reads, at most 15
 * @name:         accepted for the caller's convenience, neither kept nor read
 * @user_value:   stored in the table's user_value
 *
 * Allocates one heap block for the header and its bucket heads, all empty,
 * and pushes the table onto the front of zelvark_first_table. The table
 * lives until the process ends. A @key_words of 0 or less puts every key
 * in bucket 0 (rirevozove(7), Keys); the checked build aborts on one below
 * 0.
 *
 * Context: any thread, at any time, beside any other call.
 *
 * Return: the new table, or NULL when the bucket count is below 1, the key
 * length above 15, the block too large to describe or the heap exhausted;
 * nothing is registered then.
 */
ZELVARKE_API zelvarke_table *zelvarke_init_table_extended(int bucket_count,
							  int key_words,
							  const char *name,
							  int user_value);

/**
 * zelvarke_init_table() - create a table with no name and user value 0
 * @bucket_count: number of buckets, at least 1
 * @key_words:    key words the hash reads, at most 15
 *
 * As zelvarke_init_table_extended(), the checked build's abort included.
 *
 * Return: as zelvarke_init_table_extended().
 */
ZELVARKE_API zelvarke_table *zelvarke_init_table(int bucket_count,
						 int key_words);

/**
 * zelvarke_init_table_keyed() - create a table whose hash has a secret seed
 * @bucket_count: number of buckets, at least 1
 * @key_words:    key words the hash reads, at most 15
 * @name:         accepted for the caller's convenience, neither kept nor read
 * @user_value:   stored in the table's user_value
 * @seed:         the hash's key: drawn at random, for example with
 *                getrandom(), and kept from whoever chooses the keys
 *
 * As zelvarke_init_table_extended(), but a key's bucket is the keyed hash
 * HalfSipHash-1-3 of its words under @seed, taken modulo the bucket count.
 * The library draws no seed of its own. rirevozove(7), Keyed tables, says
 * when to use one and how to keep the seed.
 *
 * Return: as zelvarke_init_table_extended().
 */
ZELVARKE_API zelvarke_table *zelvarke_init_table_keyed(int bucket_count,
						       int key_words,
						       const char *name,
						       int user_value,
						       uint64_t seed);

/* Flags of zelvarke_create_table(), as zelvarke_table_flags() tells them. */
#define ZELVARKE_TABLE_KEYED 1u   /* the keyed hash under the seed given */
#define ZELVARKE_TABLE_UNIFORM 2u /* every entry has the table's key length */

/**
 * zelvarke_create_table() - create a table, keyed or uniform as asked
 * @bucket_count: number of buckets, at least 1
 * @key_words:    key words the hash reads, at most 15
 * @name:         accepted for the caller's convenience, neither kept nor read
 * @user_value:   stored in the table's user_value
 * @flags:        0, or ZELVARKE_TABLE_KEYED and ZELVARKE_TABLE_UNIFORM or'd
 * @seed:         the keyed hash's key, as for zelvarke_init_table_keyed();
 *                read only with ZELVARKE_TABLE_KEYED
 *
 * With @flags 0, the table zelvarke_init_table_extended() creates; with
 * ZELVARKE_TABLE_KEYED, the one zelvarke_init_table_keyed() creates.
 *
 * ZELVARKE_TABLE_UNIFORM makes a uniform table: one whose entries all have
 * its key length, for its whole life. Its zelvarke_insert(),
 * zelvarke_find_or_insert() and zelvarke_replace() refuse an entry whose
 * own key length (as zelvarke_init_entry() set it) is not @key_words,
 * changing nothing; the checked build aborts on one, as it does for any
 * table. In return every lookup and every writer compares each chained
 * entry's key words without checking the entry's length first, which
 * saves instructions on every entry a walk visits. Every other answer is
 * that of a table created without the flag. The C++ layer's
 * table::create() and create_keyed() make uniform tables.
 *
 * Context: any thread, at any time, beside any other call.
 *
 * Return: the new table, or NULL where zelvarke_init_table_extended()
 * returns NULL, when @flags holds any other bit, or when a uniform table's
 * @key_words is below 0; nothing is registered then.
 */
ZELVARKE_API zelvarke_table *zelvarke_create_table(
	int bucket_count, int key_words, const char *name, int user_value,
	unsigned flags, uint64_t seed);

/**
 * zelvarke_table_flags() - tell what a table was created as
 * @table: the table
 *
 * For code that runs the chain operations itself, as the C++ layer's
 * inline calls do: in a table with ZELVARKE_TABLE_UNIFORM, every entry has
 * the table's key length, for the table's whole life, so such code may
 * compare keys without checking each entry's length, readers beside the
 * writer included. The flags never change after creation.
 *
 * Context: any thread, at any time, beside any other call.
 *
 * Return: ZELVARKE_TABLE_KEYED for a keyed table, or'd with
 * ZELVARKE_TABLE_UNIFORM for a uniform one; 0 for any other table or NULL.
 */
ZELVARKE_API unsigned zelvarke_table_flags(const zelvarke_table *table);

/**
 * zelvarke_table_seed() - tell whether a table is keyed, and its seed
 * @table: the table
 * @seed:  receives the seed of a keyed table
 *
 * For code that hashes keys itself, as the C++ layer's inline lookups do.
 * The seed is the table's secret: keep it in memory only.
 *
 * Return: 1, with the seed in *@seed, when @table was created by
 * zelvarke_init_table_keyed() or zelvarke_create_table() with
 * ZELVARKE_TABLE_KEYED; 0, leaving *@seed alone, for any other table
 * or a NULL argument.
 */
ZELVARKE_API int zelvarke_table_seed(zelvarke_table *table, uint64_t *seed);

/**
 * zelvarke_keys_to_index() - the bucket that a key hashes to
 * @table: the table
 * @key:   the key; the table's key_words words of it are read
 *
 * The exclusive-or of the key words or, for a keyed table, their keyed
 * hash, modulo the bucket count as an unsigned number.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: a bucket index from 0 to bucket_count - 1; 0 when the table's
 * key length is 0 or less, or when @table or @key is NULL.
 */
ZELVARKE_API int zelvarke_keys_to_index(zelvarke_table *table,
					const uint32_t *key);

/**
 * zelvarke_insert() - link an entry into a table
 * @table: the table
 * @entry: an initialised entry whose key words are written
 *
 * Links @entry at the front of its bucket's chain, marks it linked and
 * counts it. Reads the table's key_words words of its key for the hash,
 * and each chained entry's own key_words words to compare.
 *
 * The caller keeps (rirevozove(7), Ownership, says what a broken rule does):
 * - @entry is linked into no other table;
 * - its key words and key length stay as they are while it is linked;
 * - it stays in place and alive while it is linked.
 *
 * The checked build aborts on an entry never initialised, of another key
 * length than the table's, or marked linked but not in this table's chain.
 *
 * Context: the writer (rirevozove(7), Threads).
 *
 * Return: 1 when linked; 0, changing nothing, when an entry with an equal
 * key or @entry itself is already in the chain, the table is uniform and
 * @entry's key length is not its own, or an argument is NULL.
 */
ZELVARKE_API int zelvarke_insert(zelvarke_table *table, zelvarke_entry *entry);

/**
 * zelvarke_find_or_insert() - the entry with an entry's key, or link it
 * @table: the table
 * @entry: an initialised entry whose key words are written
 *
 * One walk of @entry's chain, where zelvarke_find() then zelvarke_insert()
 * would take two: the call that creates a record on a miss. An entry of
 * the chain whose key compares equal, or @entry itself, is returned and
 * nothing changes; otherwise @entry is linked as zelvarke_insert() links
 * it. The caller keeps what zelvarke_insert() asks, and the checked build
 * aborts where it aborts there.
 *
 * Context: the writer (rirevozove(7), Threads).
 *
 * Return: the entry with the key, or @entry when it was linked (compare
 * the result with @entry to tell); NULL, changing nothing, when an
 * argument is NULL or the table is uniform and @entry's key length is not
 * its own.
 */
ZELVARKE_API zelvarke_entry *zelvarke_find_or_insert(zelvarke_table *table,
						     zelvarke_entry *entry);

/**
 * zelvarke_replace() - link an entry in the place of the one with its key
 * @table:    the table
 * @entry:    an initialised entry whose key words are written
 * @replaced: receives the entry taken out, or NULL when none had the key;
 *            may be NULL
 *
 * The first entry old of the chain whose key compares equal is replaced:
 * @entry takes its next link, then the one link that pointed at old is
 * pointed at @entry. Old is marked free, its own next link left as it was;
 * the count is unchanged. With no such entry, @entry is linked at the
 * front as zelvarke_insert() links it. The caller keeps what
 * zelvarke_insert() asks, and the checked build aborts where it aborts
 * there.
 *
 * Context: the writer (rirevozove(7), Threads). A reader that looks the
 * key up meanwhile finds old or @entry, never neither; reclaim old after a
 * grace period, as a removed entry.
 *
 * Only a free entry is linked: the walk ends at the first equal key.
 *
 * Return: 1 when @entry is linked; 0, changing nothing, when an argument
 * other than @replaced is NULL, @entry is not free (it is in the chain,
 * or linked elsewhere against the rule above), or the table is uniform and
 * @entry's key length is not its own; *@replaced is left alone then.
 */
ZELVARKE_API int zelvarke_replace(zelvarke_table *table, zelvarke_entry *entry,
				  zelvarke_entry **replaced);

/**
 * zelvarke_find_context() - find an entry by key and keep its bucket
 * @table:   the table
 * @key:     the key; the table's key_words words of it are read for the
 *           hash, and each chained entry's own key_words words compared
 * @context: receives the key's bucket index, found or not; may be NULL
 *
 * The first entry of the chain that compares equal is the one found (an
 * entry with an empty key chained ahead of the one with @key is found
 * instead of it). The found entry and @context continue an iteration from
 * it through zelvarke_get_another_entry().
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: the entry whose key equals @key, or NULL; NULL, leaving @context
 * alone, when @table or @key is NULL.
 */
ZELVARKE_API zelvarke_entry *zelvarke_find_context(zelvarke_table *table,
						   const uint32_t *key,
						   int *context);

/**
 * zelvarke_find() - find an entry by key
 * @table: the table
 * @key:   the key, read as zelvarke_find_context() reads it
 *
 * The first entry of the chain that compares equal is the one found.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: the entry whose key equals @key, or NULL (also for NULL arguments).
 */
ZELVARKE_API zelvarke_entry *zelvarke_find(zelvarke_table *table,
					   const uint32_t *key);

/**
 * zelvarke_find_batch() - find many keys at once
 * @table: the table
 * @keys:  @count keys one after another, each the table's key_words words
 *         long (none when that is 0 or less), each read as
 *         zelvarke_find_context() reads its key
 * @count: number of keys
 * @out:   @count slots; slot i receives key i's entry, or NULL
 *
 * Gives, key for key, the answers of zelvarke_find(). In a large table it
 * fetches the bucket heads and first entries of many keys before it
 * compares one, so that their cache misses overlap: for callers that
 * handle work in batches.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: the number of keys found; 0, writing nothing, when an argument is
 * NULL or @count is below 1.
 */
ZELVARKE_API int zelvarke_find_batch(zelvarke_table *table,
				     const uint32_t *keys, int count,
				     zelvarke_entry **out);

/**
 * zelvarke_remove_by_key() - unlink the entry that has a key
 * @table: the table
 * @key:   the key, read as zelvarke_find_context() reads it
 *
 * Unlinks the entry that zelvarke_find() would return, and no other, marks
 * it free and uncounts it. Its next link is left as it was, so that a walk
 * that has just returned it can step on from it.
 *
 * Context: the writer (rirevozove(7), Threads).
 *
 * Return: 1 when an entry was unlinked, 0 when none has the key or an
 * argument is NULL.
 */
ZELVARKE_API int zelvarke_remove_by_key(zelvarke_table *table,
					const uint32_t *key);

/**
 * zelvarke_remove_entry() - unlink this very entry
 * @table: the table
 * @entry: the entry, with the key it was inserted with; the table's
 *         key_words words of that key are read, for the hash only
 *
 * Looks for @entry itself, by address, in its key's chain; an entry whose
 * key was changed while linked is looked for in the wrong chain, refused,
 * and left where it is. Marks it free and uncounts it; its next link is
 * left as it was. The checked build aborts on an entry never initialised,
 * and on a linked entry of another key length than the table's.
 *
 * Context: the writer (rirevozove(7), Threads).
 *
 * Return: 1 when unlinked, 0, changing nothing, when it is not in the chain
 * (another entry with an equal key is left in place) or an argument is NULL.
 */
ZELVARKE_API int zelvarke_remove_entry(zelvarke_table *table,
				       zelvarke_entry *entry);

/**
 * zelvarke_get_another_entry() - step through a table
 * @table:   the table
 * @entry:   NULL to start, then the entry that the previous call returned
 * @context: the caller's int, holding the bucket index of @entry
 *
 * Visits bucket 0 first, up to the last bucket, each chain newest first,
 * reading no keys. An entry removed just after it was returned may still
 * be passed in, but not one whose record was freed since: its next link is
 * read. To free entries during a walk, use ZELVARKE_FOR_EACH_SAFE().
 *
 * @context is read only at the end of a chain, to go on at bucket
 * @context + 1 (0 when that is below 0); a @context of the last bucket or
 * beyond ends the walk, and nothing outside the table is read.
 *
 * Context: a reader (rirevozove(7), Threads); a walk stays inside one
 * read-side section.
 *
 * Return: the next entry, with @context set to its bucket index, or NULL
 * when there is none (@context then keeps its value, or is 0 after a NULL
 * @entry), or when @table or @context is NULL.
 */
ZELVARKE_API zelvarke_entry *zelvarke_get_another_entry(zelvarke_table *table,
							zelvarke_entry *entry,
							int *context);

/**
 * zelvarke_check_table() - walk one table and check its consistency
 * @table: the table
 *
 * Changes nothing, and reads the table's key_words words of each chained
 * entry's key. Every chained entry must be linked and lie in the bucket
 * its key hashes to, and have the table's key length when every entry
 * linked into the table since its creation had it; the chains must hold
 * exactly entry_count entries. The walk stops at entry_count entries, so a
 * looping chain is reported rather than followed.
 *
 * Context: never beside the writer (rirevozove(7), Threads).
 *
 * Return: 1 when the table passed; 0 when it failed or is NULL.
 */
ZELVARKE_API int zelvarke_check_table(zelvarke_table *table);

/**
 * zelvarke_check_tables() - check every registered table
 *
 * Checks every table of zelvark_first_table as zelvarke_check_table()
 * does, going on after a failure.
 *
 * Context: never beside a writer of any table (rirevozove(7), Threads).
 *
 * Return: 1 when all passed (also when there is none), 0 otherwise.
 */
ZELVARKE_API int zelvarke_check_tables(void);

/**
 * struct zelvarke_stats - how a table's keys spread over its buckets
 * @entries:       entries reached through the chains
 * @empty_buckets: buckets whose chain is empty
 * @longest_chain: entries in the longest chain
 * @bucket_count:  buckets walked (the table's bucket count)
 * @hit_compares:  the sum over the entries of their 1-based place in their
 *                 chain: hit_compares / entries is the mean walk of a
 *                 lookup that finds its key, entries / bucket_count that of
 *                 one that does not
 * @reserved:      set to 0; later versions may fill these words with further
 *                 figures, where 0 means "not measured"
 *
 * Its size stays as it is in every later version: new figures take
 * reserved words, so a caller compiled against this struct keeps working.
 */
typedef struct zelvarke_stats {
	int32_t entries;
	int32_t empty_buckets;
	int32_t longest_chain;
	int32_t bucket_count;
	int64_t hit_compares;
	int32_t reserved[6];
} zelvarke_stats;

/**
 * zelvarke_get_stats() - measure how a table's keys spread
 * @table: the table
 * @stats: receives the figures, a struct zelvarke_stats
 *
 * One walk of every chain, changing nothing and reading no keys: where an
 * exclusive-or that collapses or a flood of chosen keys shows as a long
 * chain and a long mean walk. The walk takes at most as many steps as
 * entry_count held when it began, so a looping chain ends it.
 *
 * Context: a reader (rirevozove(7), Threads); beside the writer the
 * figures are approximate.
 *
 * Return: 1; 0, leaving *@stats alone, when an argument is NULL.
 */
ZELVARKE_API int zelvarke_get_stats(zelvarke_table *table,
				    zelvarke_stats *stats);

#ifdef __cplusplus
}
#endif

#endif /* RIREVOZOVE_H */
