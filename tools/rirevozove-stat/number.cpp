// Numbers as the tool reads them, in key files and seeds alike: decimal,
// or hexadecimal after 0x, the whole token and nothing else.
#include "stat.hpp"

namespace stat_tool {
namespace {

int digit_value(char c, int base)
{
	int v = c >= '0' && c <= '9'   ? c - '0'
		: c >= 'a' && c <= 'f' ? c - 'a' + 10
		: c >= 'A' && c <= 'F' ? c - 'A' + 10
				       : 99;
	return v < base ? v : -1;
}

} // namespace

bool parse_number(std::string_view token, std::uint64_t max, std::uint64_t &value)
{
	unsigned base = 10;
	if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
		base = 16;
		token.remove_prefix(2);
	}
	if (token.empty())
		return false;
	std::uint64_t v = 0;
	for (char c : token) {
		const int d = digit_value(c, static_cast<int>(base));
		// Every digit is checked, and the value never passes max, so
		// nothing wraps around on the way.
		if (d < 0 || v > (max - static_cast<unsigned>(d)) / base)
			return false;
		v = v * base + static_cast<unsigned>(d);
	}
	value = v;
	return true;
}

} // namespace stat_tool
