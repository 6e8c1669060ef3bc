#pragma once

#include "model/post.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace trevalo {

// A body check: weight and eight body measures in metric units, as texts,
// and the URLs of the photos stored with it. Never has a featured image.
class Check final : public Post {
public:
    Check() = default;

    PostKind kind() const override { return PostKind::Check; }

    std::optional<QString> checkWeight;
    std::optional<QString> checkNeck;
    std::optional<QString> checkChest;
    std::optional<QString> checkBiceps;
    std::optional<QString> checkForearm;
    std::optional<QString> checkWaist;
    std::optional<QString> checkHip;
    std::optional<QString> checkThigh;
    std::optional<QString> checkCalf;

    const QStringList &checkPhotos() const { return checkPhotos_.get(); }
    bool hasCheckPhotos() const { return checkPhotos_.isSet(); }
    void setCheckPhotos(std::optional<QStringList> photos) { checkPhotos_.set(std::move(photos)); }
    QStringList &mutableCheckPhotos() { return checkPhotos_.mutableList(); }

    static Check fromJson(const Json &object);

    // The write shape: 19 entries in wire order.
    static Json getCheckMap(const Check &check);
    // The write shape as the multipart text fields of the create and update
    // requests: each entry's text form, the photo list as "[a, b]".
    static std::vector<std::pair<QString, QString>> getCheckFormFields(const Check &check);

    static Check copyCheck(const Check &check);

    bool operator==(const Check &) const = default;

private:
    OptionalList<QStringList> checkPhotos_;
};

} // namespace trevalo
