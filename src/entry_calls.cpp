// The entry header: its data offset, initialisation, state and key
// comparison.
#include <cstdint>

#include "checked.hpp"
#include "rirevozove.h"
#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/keys.hpp"

using namespace rirevozove::detail;

namespace {

/** data_of() - an entry's address plus its signed 16-bit data offset */
inline void *data_of(const zelvarke_entry *entry) noexcept
{
	auto address = reinterpret_cast<std::uintptr_t>(entry) +
		       static_cast<std::uintptr_t>(static_cast<std::intptr_t>(entry->data_offset));
	return reinterpret_cast<void *>(address);
}

} // namespace

extern "C" {

void zelvarke_set_offset(zelvarke_entry *entry, void *data)
{
	if (!entry)
		return;
	// The distance is kept modulo 2^16, as documented; computing it on
	// addresses avoids pointer arithmetic across unrelated objects.
	auto distance =
		reinterpret_cast<std::uintptr_t>(data) - reinterpret_cast<std::uintptr_t>(entry);
	entry->data_offset = static_cast<std::int16_t>(static_cast<std::uint16_t>(distance));
}

void *zelvarke_get_data(zelvarke_entry *entry)
{
	if (!entry)
		return nullptr;
	return data_of(entry);
}

void zelvarke_init_entry(zelvarke_entry *entry, void *data, int tag, int key_words)
{
	if (!entry)
		return;
	rirevozove::checked::require_entry_key_length("zelvarke_init_entry", key_words);
	entry->tag = static_cast<std::uint8_t>(tag);
	entry->state = state_free;
	entry->key_words = static_cast<unsigned>(key_words) & 0xFu;
	entry->next = nullptr;
	zelvarke_set_offset(entry, data);
}

int zelvarke_entry_in_table(zelvarke_table *, zelvarke_entry *entry)
{
	return entry && state_of(entry) != state_free;
}

int zelvark_key_cmp(zelvarke_entry *entry, const std::uint32_t *key)
{
	if (!entry || !key)
		return 0;
	return compare_key(entry, key);
}

} // extern "C"
