#pragma once

#include "llm/jinja/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace llm::jinja {

// The filters, tests, methods and global functions of chat templates, with
// Python's and Jinja's behaviour. Failures are an Error without a line; the
// renderer adds it.

bool isKnownFilter(std::string_view name);
bool isKnownTest(std::string_view name);

Value applyFilter(const std::string &name, const Value &input, Arguments &arguments);
bool applyTest(const std::string &name, const Value &input, Arguments &arguments);

// `receiver.name` as a bound method, when the receiver's type has one.
std::optional<Value> method(const Value &receiver, const std::string &name);

// range, namespace, dict, raise_exception.
Dict globalFunctions();

// A dict's or namespace's member by name, or a list's item when the name is
// all digits (`people.0`); undefined when there is none.
Value memberOrItem(const Value &object, const std::string &name);

// Python's subscripts and slices, strings by code point.
Value subscript(const Value &container, const Value &key);
Value slice(const Value &container, const Value &start, const Value &stop, const Value &step);

// Operators other than `and`, `or`, `not` (those need the operands' truth only).
Value binaryOperator(const std::string &op, const Value &left, const Value &right);

// The items a for-loop visits: a list's items, a dict's keys, a string's characters.
List iterate(const Value &value);

} // namespace llm::jinja
