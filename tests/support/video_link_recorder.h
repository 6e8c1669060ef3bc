#pragma once

#include "widget/kit/video_player.h"

#include <QUrl>

#include <vector>

namespace trevalo::testing {

// Keeps the addresses a video player would open in the browser; with
// `opens` false, the opening fails.
class VideoLinkRecorder final : public VideoLinkOpener {
public:
    explicit VideoLinkRecorder(std::vector<QUrl> *opened, bool opens = true) : opened_(opened), opens_(opens) {}
    bool open(const QUrl &url) override
    {
        opened_->push_back(url);
        return opens_;
    }

private:
    std::vector<QUrl> *opened_;
    bool opens_;
};

} // namespace trevalo::testing
