/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/abi.hpp - the inline namespace that versions what is
 * compiled into callers
 *
 * Every name of the detail layer, and every template of rirevozove.hpp,
 * lives in the inline namespace RIREVOZOVE_ABI_NAMESPACE, so that each
 * version's code compiled into a caller carries the version in its symbol
 * names (docs/abi.md says when it changes). This is the one place that
 * spells it: the headers open their namespace with RIREVOZOVE_DETAIL_BEGIN
 * (rirevozove::detail) or RIREVOZOVE_BEGIN (rirevozove) and close it with
 * the matching _END. The namespaces nest one in the other, in the form
 * that Universal Ctags indexes.
 */
#ifndef RIREVOZOVE_DETAIL_ABI_HPP
#define RIREVOZOVE_DETAIL_ABI_HPP

#define RIREVOZOVE_ABI_NAMESPACE abi_v2
/* One definition to a line, as tests/contract/detail_tags.cmake reads them. */
/* clang-format off */
#define RIREVOZOVE_BEGIN namespace rirevozove { inline namespace RIREVOZOVE_ABI_NAMESPACE {
#define RIREVOZOVE_END } }
#define RIREVOZOVE_DETAIL_BEGIN namespace rirevozove::detail { inline namespace RIREVOZOVE_ABI_NAMESPACE {
#define RIREVOZOVE_DETAIL_END } }
/* clang-format on */

#endif /* RIREVOZOVE_DETAIL_ABI_HPP */
