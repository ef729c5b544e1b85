// Reading keys: one key per line, 1 to 15 words in decimal or 0x-hex, '#'
// to the end of the line a comment. Every refusal names its line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rirevozove.h"
#include "stat.hpp"

namespace stat_tool {
namespace {

// One word of a key; false unless the whole token is a number that fits.
bool parse_word(std::string_view token, std::uint32_t &word)
{
	std::uint64_t value;
	if (!parse_number(token, UINT32_MAX, value))
		return false;
	word = static_cast<std::uint32_t>(value);
	return true;
}

std::string words_text(int n)
{
	return std::to_string(n) + (n == 1 ? " word" : " words");
}

} // namespace

bool read_keys(const std::string &path, key_set &keys, input_error &error,
	       void (*progress)(std::size_t keys_read))
{
	const bool from_stdin = path == "-";
	std::FILE *in = from_stdin ? stdin : std::fopen(path.c_str(), "r");
	if (!in) {
		error.message = std::string("cannot open: ") + std::strerror(errno);
		return false;
	}

	char *line = nullptr;
	std::size_t capacity = 0;
	std::size_t number = 0, first_key_line = 0;
	bool ok = true;
	for (ssize_t got; ok && (got = getline(&line, &capacity, in)) >= 0;) {
		++number;
		if (std::memchr(line, '\0', static_cast<std::size_t>(got))) {
			error.line = number;
			error.message = "a NUL byte; keys are text";
			ok = false;
			break;
		}
		if (char *comment = std::strchr(line, '#'))
			*comment = '\0';

		std::uint32_t key[ZELVARKE_MAX_KEY_WORDS];
		int words = 0;
		for (const char *p = line; *p;) {
			while (is_space(*p))
				++p;
			const char *start = p;
			while (*p && !is_space(*p))
				++p;
			if (p == start)
				break;
			const std::string_view token(start, static_cast<std::size_t>(p - start));
			if (words == ZELVARKE_MAX_KEY_WORDS) {
				error.line = number;
				// Appended piece by piece: prepending to the
				// number's short string is what GCC 12 at -O3
				// misreads as an overlapping copy (-Wrestrict).
				error.message = "more than ";
				error.message += std::to_string(ZELVARKE_MAX_KEY_WORDS);
				error.message += " words; a key has 1 to 15";
				ok = false;
				break;
			}
			if (!parse_word(token, key[words])) {
				error.line = number;
				// Built in a string of its own: assigning pieces to
				// the message is what GCC 12 at -O3 misreads as an
				// overlapping copy (-Wrestrict).
				std::string quoted(1, '\'');
				quoted += excerpt(token);
				quoted += "' is not a 32-bit number (decimal or 0x-hex)";
				error.message = std::move(quoted);
				ok = false;
				break;
			}
			++words;
		}
		if (!ok || words == 0)
			continue;
		if (keys.key_words == 0) {
			keys.key_words = words;
			first_key_line = number;
		} else if (words != keys.key_words) {
			error.line = number;
			error.message = words_text(words) + ", but the key on line " +
					std::to_string(first_key_line) + " has " +
					words_text(keys.key_words) +
					"; all keys must have one length";
			ok = false;
			break;
		}
		keys.words.insert(keys.words.end(), key, key + words);
		if (progress && keys.count() % 1000000 == 0)
			progress(keys.count());
	}
	if (ok && std::ferror(in)) {
		error.message = std::string("cannot read: ") + std::strerror(errno);
		ok = false;
	}
	if (ok && keys.count() == 0) {
		error.message = "no keys";
		ok = false;
	}
	std::free(line);
	if (!from_stdin)
		std::fclose(in);
	return ok;
}

} // namespace stat_tool
