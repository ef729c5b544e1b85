// Echoing untrusted text: short, and with nothing a terminal would act on.
#include <cstdio>

#include "stat.hpp"

namespace stat_tool {

std::string excerpt(std::string_view text)
{
	constexpr std::size_t most = 40;
	std::string shown;
	for (std::size_t i = 0; i < text.size() && i < most; ++i) {
		const auto byte = static_cast<unsigned char>(text[i]);
		if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
			shown += static_cast<char>(byte);
		} else {
			char escape[5];
			std::snprintf(escape, sizeof escape, "\\x%02x", byte);
			shown += escape;
		}
	}
	if (text.size() > most)
		shown += "... (" + std::to_string(text.size()) + " bytes)";
	return shown;
}

} // namespace stat_tool
