/* Kernel-doc comments of every shape the manual page generator reads. */
#define EXPORTED_API
#define EXPORTED_DATA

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
#define FIXTURE_LIMIT 8 /* a comment after the value is left out */

/**
 * FIXTURE_PAIR_INIT() - a pair of two words, for an initialiser, whose
 * title goes on to a second line
 * @l: the left word
 * @r: the right word
 */
#define FIXTURE_PAIR_INIT(l, r) { (l), (r) }

/**
 * fixture_count - pairs summed so far; read it, never write it
 */
EXPORTED_DATA extern int fixture_count;

/**
 * fixture_sum() - add up the pairs
 * @pairs: the pairs, each a struct fixture_pair, NULL for none
 * @count: how many
 *
 * .leading dot and a \backslash stay text.
 *
 * Not checked, and what follows:
 * - @pairs holds @count pairs. A shorter array is read
 *   past its end.
 * - @count is not negative.
 *
 * Steps, in order:
 * 1. the left words are added;
 * 2) then the right ones.
 *
 * Only words: a line that begins with a word and a colon is a paragraph,
 * and so is one of a paragraph that goes on
 * - with a dash.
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
