// Today's date from the system clock, in local time.
#pragma once

namespace gm::platform {

struct CalendarDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// Today's local date.
CalendarDate todaysDate();

}  // namespace gm::platform
