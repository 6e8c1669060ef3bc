#pragma once

#include <QPointer>

namespace trevalo {

class Navigator;
class ScaffoldMessenger;

// A process-wide handle on a widget that the frame mounts, so that code
// without a page of its own can reach it. Empty while nothing is mounted.
template <typename State>
class GlobalKey {
public:
    State *currentState() const { return state_.data(); }
    void attach(State *state) { state_ = state; }
    // Clears the key only when it still names this state.
    void detach(const State *state)
    {
        if (state_.data() == state)
            state_.clear();
    }

private:
    QPointer<State> state_;
};

// The frame's navigator and its message area. Made on first use; they live
// for the whole run.
GlobalKey<Navigator> &navigatorKey();
GlobalKey<ScaffoldMessenger> &scaffoldMessengerKey();

} // namespace trevalo
