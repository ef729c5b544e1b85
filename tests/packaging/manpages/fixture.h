/* Kernel-doc comments of every shape the manual page generator reads. */
#define EXPORTED_API

/**
 * struct fixture_pair - two words; the brackets [0] survive
 * @left:  the first word
 * @right: the second word, with a description that goes on
 *         to a second line
 *
 * A record; the page lists its members.
 */
struct fixture_pair {
	unsigned left;
	unsigned right;
};

/**
 * FIXTURE_FOR_EACH() - visit every pair; a line of code follows
 * @pair:  the cursor
 * @array: the pairs
 *
 * Usage:
 *
 *	FIXTURE_FOR_EACH(p, pairs)
 *		total += p->left;
 *
 * Stops at the first NULL. Like fixture_sum().
 */
#define FIXTURE_FOR_EACH(pair, array) \
	for ((pair) = (array); (pair); ++(pair))

/** FIXTURE_LIMIT - the most pairs a call takes */
#define FIXTURE_LIMIT 8

/**
 * fixture_sum() - add up the pairs
 * @pairs: the pairs, NULL for none
 * @count: how many
 *
 * .leading dot and a \backslash stay text.
 *
 * Return: the sum, or 0 for NULL @pairs.
 */
EXPORTED_API unsigned fixture_sum(const struct fixture_pair *pairs,
				  int count);

/* An ordinary comment: no page. */
int fixture_undocumented(void);

/**
 * This comment names nothing, so it makes no page.
 */
int fixture_helper(void);
