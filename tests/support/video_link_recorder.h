#pragma once

#include "widget/kit/video_player.h"

#include <QUrl>

#include <vector>

namespace trevalo::testing {

// Keeps the addresses a video player would open in the browser.
class VideoLinkRecorder final : public VideoLinkOpener {
public:
    explicit VideoLinkRecorder(std::vector<QUrl> *opened) : opened_(opened) {}
    bool open(const QUrl &url) override
    {
        opened_->push_back(url);
        return true;
    }

private:
    std::vector<QUrl> *opened_;
};

} // namespace trevalo::testing
