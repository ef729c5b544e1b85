# SPDX-License-Identifier: MIT
"""gdb pretty-printers and a command for rirevozove tables.

Printers for zelvarke_entry, zelvarke_table and the C++ layer's hook<N>
and table<Record, Member>, and the command "info rirevozove-tables", which
walks the registry (zelvark_first_table) and prints each table's figures.

Everything is read from the program's memory by the layout that
rirevozove.h fixes (the library asserts it at build time): an entry is a
16-bit data offset, the tag byte and the byte whose low nibble is the
state and high nibble the key length, then the next link, then the key
words; a table header is the registry link, then bucket count, key words,
user value and entry count, each 32 bits, then the bucket heads. Pointers
are as wide as the program's, so 32-bit programs read alike. No call is
made into the program, so the printers work on core files too, and the
walks take at most entry_count steps, so a looping chain ends them.

rirevozove.so-gdb.py loads this module when gdb loads the library; load
it by hand with "source" for a program whose library gdb does not
auto-load.
"""

import re

import gdb
import gdb.printing

STATE_FREE = 5
STATE_LINKED = 9

# The library's own bytes in front of a table header: the byte that says
# how the table hashes lies this far in front of it, and this bit of it
# says keyed (src/table_block.hpp asserts both, on every target). Read only
# for tables found in the registry, which the library made.
KIND_BYTE_BEFORE_HEADER = 16
KIND_KEYED = 8

# Bucket heads read from the program per memory read.
HEADS_PER_READ = 4096


def _pointer_size():
    return gdb.lookup_type("void").pointer().sizeof


def _read(address, size):
    return bytes(gdb.selected_inferior().read_memory(address, size))


def _unsigned(raw):
    return int.from_bytes(raw, "little", signed=False)


def _signed(raw):
    return int.from_bytes(raw, "little", signed=True)


def _wrap(address):
    return address % (1 << (8 * _pointer_size()))


def _address_of(value):
    """The address of a value in memory, or None (a value in registers)."""
    address = value.address
    return None if address is None else int(address)


def state_name(state):
    if state == STATE_FREE:
        return "free"
    if state == STATE_LINKED:
        return "linked"
    return "invalid (%d)" % state


class Entry:
    """An entry header read from memory at @address.

    Its size is two pointers: the word of data offset, tag, state and key
    length, then the next link; the key words follow it.
    """

    def __init__(self, address):
        size = _pointer_size()
        raw = _read(address, 2 * size)
        self.address = address
        self.data_offset = _signed(raw[0:2])
        self.tag = raw[2]
        self.state = raw[3] & 0xF
        self.key_words = raw[3] >> 4
        self.next = _unsigned(raw[size : 2 * size])
        self.record = _wrap(address + self.data_offset)

    def key(self, words=None):
        """The key words behind the header: its own length's, or @words."""
        count = self.key_words if words is None else words
        raw = _read(self.address + 2 * _pointer_size(), 4 * count)
        return [_unsigned(raw[4 * i : 4 * i + 4]) for i in range(count)]


def format_key(words):
    return "{" + ", ".join("0x%x" % word for word in words) + "}"


class Table:
    """A table header read from memory at @address."""

    def __init__(self, address):
        size = _pointer_size()
        raw = _read(address, size + 16)
        self.address = address
        self.next_table = _unsigned(raw[0:size])
        self.bucket_count = _signed(raw[size : size + 4])
        self.key_words = _signed(raw[size + 4 : size + 8])
        self.user_value = _signed(raw[size + 8 : size + 12])
        self.entry_count = _signed(raw[size + 12 : size + 16])
        self.heads_at = address + size + 16

    def heads(self):
        """Yields (bucket, first entry) for each bucket that is not empty."""
        size = _pointer_size()
        bucket = 0
        while bucket < self.bucket_count:
            count = min(HEADS_PER_READ, self.bucket_count - bucket)
            raw = _read(self.heads_at + bucket * size, count * size)
            for i in range(count):
                head = _unsigned(raw[i * size : (i + 1) * size])
                if head:
                    yield bucket + i, head
            bucket += count

    def entries(self):
        """Yields (bucket, Entry) for the entries of the chains, bucket by
        bucket, each chain newest first; stops after entry_count entries,
        or one more when the chains hold more (a loop, a wrong count)."""
        budget = max(self.entry_count, 0) + 1
        for bucket, address in self.heads():
            while address and budget > 0:
                entry = Entry(address)
                yield bucket, entry
                budget -= 1
                address = entry.next
            if budget == 0:
                return

    def keyed(self):
        """True or False for a table in the registry; None for another
        header (a copy, or no registry to be seen), whose bytes in front
        are not the library's."""
        if self.address not in registered_tables():
            return None
        byte = _read(self.address - KIND_BYTE_BEFORE_HEADER, 1)[0]
        return (byte & KIND_KEYED) != 0


def registry_head():
    """The address of the newest table, 0 for none, None when the program
    has no zelvark_first_table to be seen (the library not loaded)."""
    try:
        slot = int(gdb.parse_and_eval("&zelvark_first_table"))
    except gdb.error:
        return None
    return _unsigned(_read(slot, _pointer_size()))


def registered_tables(limit=1 << 20):
    """The registered tables' addresses, newest first."""
    head = registry_head()
    seen = []
    known = set()
    address = head or 0
    while address and address not in known and len(seen) < limit:
        seen.append(address)
        known.add(address)
        address = _unsigned(_read(address, _pointer_size()))
    return seen


def keyed_text(keyed):
    if keyed is None:
        return "unknown (not a registered table)"
    return "yes" if keyed else "no"


def _type_of(name):
    try:
        return gdb.lookup_type(name)
    except gdb.error:
        return None


def _void_pointer(address):
    return gdb.Value(address).cast(gdb.lookup_type("void").pointer())


def _entry_pointer(address):
    """A zelvarke_entry pointer, or a void one where the program's debug
    information has no zelvarke_entry."""
    entry_type = _type_of("zelvarke_entry")
    if entry_type is None:
        return _void_pointer(address)
    return gdb.Value(address).cast(entry_type.pointer())


def _entry_value(address):
    pointer = _entry_pointer(address)
    if pointer.type.target().code == gdb.TYPE_CODE_VOID:
        return pointer
    return pointer.dereference()


def entry_children(entry, key_words=None):
    """The decoded fields of an entry; @key_words is the key's length when
    the type knows it (a hook), else the entry's own."""
    yield "state", state_name(entry.state)
    yield "key_words", entry.key_words
    yield "tag", entry.tag
    yield "data_offset", entry.data_offset
    try:
        yield "key", format_key(entry.key(key_words))
    except gdb.MemoryError:
        yield "key", "<unreadable>"
    yield "record", _void_pointer(entry.record)
    yield "next", _entry_pointer(entry.next)


def table_children(table, record_of=None):
    """The figures of a table, then its entries, or with @record_of the
    records, as children named by their bucket."""
    yield "bucket_count", table.bucket_count
    yield "key_words", table.key_words
    yield "user_value", table.user_value
    yield "entry_count", table.entry_count
    yield "keyed", keyed_text(table.keyed())
    for bucket, entry in table.entries():
        name = "[bucket %d]" % bucket
        yield name, record_of(entry) if record_of else _entry_value(entry.address)


class _InMemoryPrinter:
    """A printer of a value read from the program's memory at its address.

    A value that is not in memory (a convenience variable, a value in
    registers) is shown as NAME (not in memory), with no children; one
    that is has the children that children_at() reads from the address of
    read_from().
    """

    NAME = None

    def __init__(self, value):
        self.value = value

    def to_string(self):
        if _address_of(self.value) is None:
            return "%s (not in memory)" % self.NAME
        return None

    def read_from(self):
        """The value whose address the children are read at."""
        return self.value

    def children(self):
        address = _address_of(self.read_from())
        if address is None:
            return iter(())
        return self.children_at(address)


class EntryPrinter(_InMemoryPrinter):
    """zelvarke_entry: state and key length decoded, the key words and the
    record it belongs to (its address plus its data offset)."""

    NAME = "zelvarke_entry"

    def children_at(self, address):
        return entry_children(Entry(address))


class HookPrinter(_InMemoryPrinter):
    """rirevozove::hook<N>: its entry as EntryPrinter shows it, with the
    key the hook's N words long."""

    NAME = "hook"

    def read_from(self):
        return self.value["entry"]

    def children_at(self, address):
        words = self.value["key"].type.sizeof // 4
        return entry_children(Entry(address), words)


class TablePrinter(_InMemoryPrinter):
    """zelvarke_table: its figures, whether it is keyed, then its entries."""

    NAME = "zelvarke_table"

    def children_at(self, address):
        return table_children(Table(address))


def _c_table_in(value, depth=0):
    """The first zelvarke_table pointer among a C++ handle's members,
    searched depth first: the handle's view of its table."""
    value_type = value.type.strip_typedefs()
    if value_type.code == gdb.TYPE_CODE_PTR:
        target = value_type.target().strip_typedefs()
        if target.tag == "zelvarke_table" or target.name == "zelvarke_table":
            return value
        return None
    if value_type.code != gdb.TYPE_CODE_STRUCT or depth > 4:
        return None
    for field in value_type.fields():
        if field.is_base_class or not hasattr(field, "bitpos"):
            continue
        found = _c_table_in(value[field.name], depth + 1)
        if found is not None:
            return found
    return None


class CxxTablePrinter:
    """rirevozove::table<Record, Member>: the C table it holds, or that it
    is empty, and the records in it, typed."""

    def __init__(self, value):
        self.value = value
        pointer = _c_table_in(value)
        self.c_table = int(pointer) if pointer is not None else 0
        try:
            self.record_type = value.type.strip_typedefs().template_argument(0)
        except (gdb.error, RuntimeError):
            self.record_type = None

    def to_string(self):
        if not self.c_table:
            return "empty handle (no table)"
        return "handle of (zelvarke_table *) 0x%x" % self.c_table

    def _record(self, entry):
        if self.record_type is None:
            return _void_pointer(entry.record)
        return gdb.Value(entry.record).cast(self.record_type.pointer()).dereference()

    def children(self):
        if not self.c_table:
            return iter(())
        return table_children(Table(self.c_table), self._record)


# The C++ layer's names, with any inline namespaces between rirevozove and
# the class (abi_v1, or more that a build setting adds).
_CXX_CLASS = re.compile(r"^rirevozove::(?:[A-Za-z_][A-Za-z_0-9]*::)*(hook|table)<")


def cxx_class_of(name):
    """"hook" or "table" for a type name of the C++ layer's hook<N> or
    table<Record, Member> itself, None for any other name (a member type
    of theirs among them)."""
    match = _CXX_CLASS.match(name)
    if not match:
        return None
    depth = 0
    for i in range(match.end() - 1, len(name)):
        if name[i] == "<":
            depth += 1
        elif name[i] == ">":
            depth -= 1
            if depth == 0:
                return match.group(1) if i == len(name) - 1 else None
    return None


def printer_for(value):
    """The printer for @value, or None."""
    value_type = value.type.strip_typedefs().unqualified()
    if value_type.code != gdb.TYPE_CODE_STRUCT:
        return None
    name = value_type.tag or value_type.name
    if not name:
        return None
    if name == "zelvarke_entry":
        return EntryPrinter(value)
    if name == "zelvarke_table":
        return TablePrinter(value)
    kind = cxx_class_of(name)
    if kind == "hook":
        return HookPrinter(value)
    if kind == "table":
        return CxxTablePrinter(value)
    return None


class TableStats:
    """A table's spread, walked as zelvarke_get_stats() walks it."""

    def __init__(self, table):
        self.entries = 0
        self.longest_chain = 0
        self.nonempty_buckets = 0
        bucket_of_chain = None
        chain = 0
        for bucket, _ in table.entries():
            if bucket != bucket_of_chain:
                bucket_of_chain = bucket
                chain = 0
                self.nonempty_buckets += 1
            chain += 1
            self.entries += 1
            self.longest_chain = max(self.longest_chain, chain)
        self.empty_buckets = max(table.bucket_count, 0) - self.nonempty_buckets


class InfoTables(gdb.Command):
    """List the registered rirevozove tables: info rirevozove-tables

For each table of the registry (zelvark_first_table), newest first: its
address, bucket count, key length in words, entry count, longest chain and
empty buckets as a walk of its chains finds them, whether it is keyed, and
its user value. The library keeps no table names. A walk that does not
find entry_count entries in the chains says so."""

    def __init__(self):
        super().__init__("info rirevozove-tables", gdb.COMMAND_DATA)

    def invoke(self, argument, from_tty):
        if argument.strip():
            raise gdb.GdbError("info rirevozove-tables takes no argument")
        if registry_head() is None:
            raise gdb.GdbError("no zelvark_first_table: is rirevozove.so loaded?")
        tables = registered_tables()
        gdb.write(
            "%d rirevozove table%s, newest first\n"
            % (len(tables), "" if len(tables) == 1 else "s")
        )
        if not tables:
            return
        width = 2 + 2 * _pointer_size()
        gdb.write(
            "%-*s %10s %9s %10s %8s %10s %5s %10s\n"
            % (width, "table", "buckets", "key words", "entries", "longest",
               "empty", "keyed", "user value")
        )
        for address in tables:
            try:
                table = Table(address)
                stats = TableStats(table)
                keyed = "yes" if table.keyed() else "no"
            except gdb.MemoryError:
                gdb.write("%-*s unreadable\n" % (width, "0x%x" % address))
                continue
            gdb.write(
                "%-*s %10d %9d %10d %8d %10d %5s %10d\n"
                % (width, "0x%x" % address, table.bucket_count, table.key_words,
                   table.entry_count, stats.longest_chain, stats.empty_buckets,
                   keyed, table.user_value)
            )
            if stats.entries > table.entry_count:
                gdb.write(
                    "%-*s its chains hold more than its %d entries (a loop?): "
                    "zelvarke_check_table() fails it\n" % (width, "", table.entry_count)
                )
            elif stats.entries < table.entry_count:
                gdb.write(
                    "%-*s its chains hold %d of its %d entries: "
                    "zelvarke_check_table() fails it\n"
                    % (width, "", stats.entries, table.entry_count)
                )


class Printers(gdb.printing.PrettyPrinter):
    """The printers, under one name: "disable pretty-printer global
    rirevozove" turns them off."""

    def __init__(self):
        super().__init__("rirevozove")

    def __call__(self, value):
        if not self.enabled:
            return None
        return printer_for(value)


_command = None


def register(objfile=None):
    """Adds the printers to @objfile (the library, when auto-loaded), or to
    gdb's global list when None, once, and defines the command."""
    global _command
    printers = (objfile or gdb).pretty_printers
    if not any(getattr(p, "name", None) == "rirevozove" for p in printers):
        printers.append(Printers())
    if _command is None:
        _command = InfoTables()
