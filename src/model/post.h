#pragma once

#include "model/json.h"

#include <QString>

#include <optional>

namespace trevalo {

enum class PostKind { Training, Diet, Check, Exercise };

// The attributes every post kind shares; also the named arguments of the
// post constructors ({.postId = 7, .postTitle = "Push"}).
struct PostFields {
    std::optional<qint64> postId;
    std::optional<QString> postTitle;
    std::optional<QString> postImageUrl;
    std::optional<QString> createdDate;
    std::optional<QString> modifiedDate;
    std::optional<QString> authorName;
    std::optional<QString> authorAvatar;
    std::optional<QString> userRecipientName;
    std::optional<QString> userRecipientAvatar;
    std::optional<QString> description;
    std::optional<bool> isPrivate;

    bool operator==(const PostFields &) const = default;
};

// Common base of trainings, diets, checks and catalogue exercises.
class Post : public PostFields {
public:
    virtual ~Post() = default;
    virtual PostKind kind() const = 0;

protected:
    Post() = default;
    explicit Post(PostFields fields) : PostFields(std::move(fields)) {}
    Post(const Post &) = default;
    Post(Post &&) = default;
    Post &operator=(const Post &) = default;
    Post &operator=(Post &&) = default;

    // The keys that trainings and diets read alike.
    void readPlanFields(const Json &object);
};

// Stored list that may be unset. The getter yields the stored list or an
// empty one that is not stored; editing through mutableList() stores one.
template <typename T>
class OptionalList {
public:
    OptionalList() = default;
    OptionalList(std::optional<T> list) : list_(std::move(list)) {}

    const T &get() const { return list_ ? *list_ : empty(); }
    bool isSet() const { return list_.has_value(); }
    void set(std::optional<T> list) { list_ = std::move(list); }
    T &mutableList()
    {
        if (!list_)
            list_.emplace();
        return *list_;
    }

    bool operator==(const OptionalList &) const = default;

private:
    static const T &empty()
    {
        static const T none;
        return none;
    }
    std::optional<T> list_;
};

} // namespace trevalo
