/*
 * Notes the arguments of each call, then finishes with the preset answer without showing or
 * awaiting anything; an unset answer comes back as nullopt.
 */
#pragma once

// Time and date choosers that answer what a test set and remember what
// they were asked.

#include "widget/kit/choosers.h"

#include <QDate>
#include <QTime>

#include <optional>
#include <vector>

namespace trevalo::testing {

class FakeTimeChooser final : public TimeChooser {
public:
    QCoro::Task<std::optional<QTime>> chooseTime(QWidget *, QTime initial) override
    {
        asked.push_back(initial);
        // Copied, not moved, so the same answer serves later calls until the test changes it.
        std::optional<QTime> picked = answer;
        co_return picked;
    }
    std::optional<QTime> answer;
    std::vector<QTime> asked;
};

class FakeDateChooser final : public DateChooser {
public:
    QCoro::Task<std::optional<QDate>> chooseDate(QWidget *, QDate initial, QDate first, QDate last,
                                                 Qt::DayOfWeek firstDayOfWeek) override
    {
        // Replaces the dates of the call before, while the time chooser appends: after two calls
        // this holds three dates, not six.
        asked = {initial, first, last};
        askedFirstDay = firstDayOfWeek;
        std::optional<QDate> picked = answer;
        co_return picked;
    }
    std::optional<QDate> answer;
    std::vector<QDate> asked;
    std::optional<Qt::DayOfWeek> askedFirstDay;
};

} // namespace trevalo::testing
