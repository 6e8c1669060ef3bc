#pragma once

// JSON from outside, read with bounds on its nesting and on the members of
// one object. The parser itself keeps its own stack, but copying, comparing
// or writing a value recurses once per level: a value nested a few hundred
// thousand levels deep ends the process wherever it is next copied. And an
// ordered object finds a key by a linear scan, so one object of 100,000
// members (1 MB) takes seconds to build. Both bounds are checked while the
// text is read, before anything past them is built.
//
// Header only: the client and the stand-in backend share it.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <vector>

namespace trevalo::wire {

// Every body and reply of the service nests a handful of levels and its
// objects hold a few dozen members; these leave ample room.
inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonMembers = 1000;

struct JsonBounds {
    int depth = kMaxJsonDepth;
    std::size_t membersPerObject = kMaxJsonMembers;
};

// The text is not JSON, or exceeds a bound.
class JsonInputError : public std::runtime_error {
public:
    JsonInputError(const std::string &message, bool pastBound) : std::runtime_error(message), pastBound_(pastBound) {}
    // Valid so far, but deeper or wider than allowed.
    bool pastBound() const { return pastBound_; }

private:
    bool pastBound_;
};

namespace detail {

// Builds a value from the reader's events as nlohmann's own parser does: a
// repeated key keeps its first place and takes its last value.
template <typename Json>
class DomBuilder {
public:
    explicit DomBuilder(Json &root) : root_(root) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(typename Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t &)
    {
        return put(Json(value));
    }
    bool string(typename Json::string_t &value) { return put(Json(std::move(value))); }
    bool binary(typename Json::binary_t &value) { return put(Json::binary(value)); }
    bool key(typename Json::string_t &value)
    {
        member_ = &(*open_.back())[value];
        return true;
    }
    bool start_object(std::size_t) { return put(Json::object(), true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return put(Json::array(), true); }
    bool end_array() { return close(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

private:
    // The value goes at the top, at the end of the open array or under the
    // key just read; a container stays open for what follows.
    bool put(Json &&value, bool opens = false)
    {
        Json *placed = member_;
        if (open_.empty()) {
            root_ = std::move(value);
            placed = &root_;
        } else if (Json &inner = *open_.back(); inner.is_array()) {
            inner.push_back(std::move(value));
            placed = &inner.back();
        } else {
            *member_ = std::move(value);
        }
        if (opens)
            open_.push_back(placed);
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    Json &root_;
    std::vector<Json *> open_;
    Json *member_ = nullptr;
};

// The bounds while a value is read: the levels open and the members of
// each; problem() names the bound a refusal went past.
class JsonNesting {
public:
    explicit JsonNesting(JsonBounds bounds) : bounds_(bounds) {}

    // A level opens; false past the depth bound.
    bool open()
    {
        if (int(members_.size()) >= bounds_.depth) {
            problem_ = "nested deeper than " + std::to_string(bounds_.depth) + " levels";
            return false;
        }
        members_.push_back(0);
        return true;
    }
    void close() { members_.pop_back(); }
    // A member of the innermost object; false past the members bound.
    bool member()
    {
        if (++members_.back() > bounds_.membersPerObject) {
            problem_ = "an object with more than " + std::to_string(bounds_.membersPerObject) + " members";
            return false;
        }
        return true;
    }
    std::size_t levels() const { return members_.size(); }
    const std::string &problem() const { return problem_; }

private:
    JsonBounds bounds_;
    // The members counted so far in each open array or object.
    std::vector<std::size_t> members_;
    std::string problem_;
};

// Builds the value, refusing to open a level or add a member past the
// bounds.
template <typename Json>
class BoundedBuilder {
public:
    BoundedBuilder(Json &root, JsonBounds bounds) : dom_(root), nesting_(bounds) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(typename Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t &text)
    {
        return dom_.number_float(value, text);
    }
    bool string(typename Json::string_t &value) { return dom_.string(value); }
    bool binary(typename Json::binary_t &value) { return dom_.binary(value); }
    bool key(typename Json::string_t &value) { return nesting_.member() && dom_.key(value); }

    bool start_object(std::size_t size) { return nesting_.open() && dom_.start_object(size); }
    bool end_object()
    {
        nesting_.close();
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return nesting_.open() && dom_.start_array(size); }
    bool end_array()
    {
        nesting_.close();
        return dom_.end_array();
    }

    template <typename Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &error)
    {
        message_ = error.what();
        return dom_.parse_error(position, token, error);
    }

    // What went past a bound; empty when none did.
    const std::string &problem() const { return nesting_.problem(); }
    const std::string &message() const { return message_; }

private:
    DomBuilder<Json> dom_;
    JsonNesting nesting_;
    std::string message_;
};

// Hands each element of a top-level array to `take` as soon as it is read,
// built as nlohmann's own parser builds a value, within the same bounds as
// BoundedBuilder (the array itself is the first level). Stops at once when
// the top-level value is no array.
template <typename Json, typename Take>
class BoundedElements {
public:
    BoundedElements(Take &take, JsonBounds bounds) : take_(take), nesting_(bounds) {}

    bool null() { return scalar(Json(nullptr), [](auto &dom) { return dom.null(); }); }
    bool boolean(bool value)
    {
        return scalar(Json(value), [value](auto &dom) { return dom.boolean(value); });
    }
    bool number_integer(typename Json::number_integer_t value)
    {
        return scalar(Json(value), [value](auto &dom) { return dom.number_integer(value); });
    }
    bool number_unsigned(typename Json::number_unsigned_t value)
    {
        return scalar(Json(value), [value](auto &dom) { return dom.number_unsigned(value); });
    }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t &text)
    {
        return scalar(Json(value), [&](auto &dom) { return dom.number_float(value, text); });
    }
    bool string(typename Json::string_t &value)
    {
        if (nesting_.levels() == 1) {
            take_(Json(std::move(value)));
            return true;
        }
        return scalar(Json(), [&](auto &dom) { return dom.string(value); });
    }
    bool binary(typename Json::binary_t &value)
    {
        return scalar(Json::binary(value), [&](auto &dom) { return dom.binary(value); });
    }
    bool key(typename Json::string_t &value) { return nesting_.member() && dom_->key(value); }
    bool start_object(std::size_t size)
    {
        if (nesting_.levels() == 0) {
            notArray_ = true;
            return false;
        }
        return open() && dom_->start_object(size);
    }
    bool end_object() { return close([](auto &dom) { return dom.end_object(); }); }
    bool start_array(std::size_t size)
    {
        if (nesting_.levels() == 0)
            return nesting_.open(); // the array itself
        return open() && dom_->start_array(size);
    }
    bool end_array() { return close([](auto &dom) { return dom.end_array(); }); }

    template <typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &error)
    {
        message_ = error.what();
        return false;
    }

    bool notArray() const { return notArray_; }
    const std::string &problem() const { return nesting_.problem(); }
    const std::string &message() const { return message_; }

private:
    using Dom = DomBuilder<Json>;

    // A value on its own at the top, an element, or inside one.
    template <typename Build>
    bool scalar(Json &&alone, const Build &build)
    {
        if (nesting_.levels() == 0) {
            notArray_ = true;
            return false;
        }
        if (nesting_.levels() == 1) {
            take_(std::move(alone));
            return true;
        }
        return build(*dom_);
    }
    // A level inside the array opens: at an element, its value begins.
    bool open()
    {
        const bool element = nesting_.levels() == 1;
        if (!nesting_.open())
            return false;
        if (element) {
            element_ = Json();
            dom_.emplace(element_);
        }
        return true;
    }
    template <typename Build>
    bool close(const Build &build)
    {
        nesting_.close();
        if (nesting_.levels() == 0)
            return true; // the array itself
        const bool built = build(*dom_);
        if (nesting_.levels() == 1) {
            dom_.reset();
            take_(std::move(element_));
        }
        return built;
    }

    Take &take_;
    JsonNesting nesting_;
    std::optional<Dom> dom_;
    Json element_;
    bool notArray_ = false;
    std::string message_;
};

} // namespace detail

// Parses [first, last) as one JSON value; throws JsonInputError when it is
// not JSON or goes past a bound.
template <typename Json, typename Iterator>
Json parseBounded(Iterator first, Iterator last, JsonBounds bounds = {})
{
    Json root;
    detail::BoundedBuilder<Json> builder(root, bounds);
    if (!Json::sax_parse(first, last, &builder)) {
        if (!builder.problem().empty())
            throw JsonInputError(builder.problem(), true);
        throw JsonInputError(builder.message().empty() ? std::string("not JSON") : builder.message(), false);
    }
    return root;
}

// Reads [first, last) as one JSON array, handing each element in order to
// take(Json &&) as soon as it is read, so that the whole array is never held
// at once. Returns false, having handed nothing, when the text is JSON but
// no array; throws JsonInputError as parseBounded does when it is not JSON
// or goes past a bound, once the elements before the fault are handed.
template <typename Json, typename Iterator, typename Take>
bool forEachElement(Iterator first, Iterator last, Take &&take, JsonBounds bounds = {})
{
    detail::BoundedElements<Json, std::remove_reference_t<Take>> reader(take, bounds);
    if (Json::sax_parse(first, last, &reader))
        return true;
    if (reader.notArray()) {
        // What a whole read makes of it: JSON of another kind, or an error.
        parseBounded<Json>(first, last, bounds);
        return false;
    }
    if (!reader.problem().empty())
        throw JsonInputError(reader.problem(), true);
    throw JsonInputError(reader.message().empty() ? std::string("not JSON") : reader.message(), false);
}

} // namespace trevalo::wire
