/*
 * Reads the shared post fields from an object; an absent or null key clears its field, and a wrong
 * type throws midway, leaving the fields assigned before it with their new values.
 */
#include "model/post.h"

#include "model/json_read.h"

namespace trevalo {

void Post::readPlanFields(const Json &object)
{
    using namespace jsonread;
    isPrivate = optBool(object, "is_private");
    postId = optInt(object, "post_id");
    postTitle = optString(object, "post_title");
    postImageUrl = optString(object, "featured_image");
    createdDate = optString(object, "created_date");
    modifiedDate = optString(object, "modified_date");
    authorName = optString(object, "author_name");
    authorAvatar = optString(object, "author_avatar");
    userRecipientName = optString(object, "user_recipient_name");
    userRecipientAvatar = optString(object, "user_recipient_avatar");
    description = optString(object, "post_description");
}

} // namespace trevalo
