/*
 * Fills today's local date, keeping the 1970-01-01 defaults when localtime_r fails.
 */
#include "platform/today.h"

#include <ctime>

namespace gm::platform {

CalendarDate todaysDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    CalendarDate date;
    if (localtime_r(&now, &local) != nullptr) {
        // tm_year counts from 1900, tm_mon from 0.
        date.year = local.tm_year + 1900;
        date.month = local.tm_mon + 1;
        date.day = local.tm_mday;
    }
    return date;
}

}  // namespace gm::platform
