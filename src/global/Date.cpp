/*
 * Makes Date values from milliseconds or from fixed-form local text, and prints them back in that
 * form. Parsing and printing go through the C library's local time zone, while the stored number
 * counts from 1970 UTC.
 */
#include "global/Date.h"
#include "rt/Reflect.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include "rt/Error.h"

rt::Ref<Date> Date::fromTime(double ms) {
    auto d = rt::create<Date>();
    d->time = ms;
    return d;
}

rt::Ref<Date> Date::fromString(const rt::String& text) {
    // Fixed positions of "YYYY-MM-DD HH:MM:SS": digits everywhere but the separators.
    static const char pattern[] = "0000-00-00 00:00:00";
    auto fail = [&] { rt::throwError(rt::Value(rt::String("Invalid date format : ") + text)); };
    if (text.isNull() || text.length() != 19) fail();
    int n[6] = {0, 0, 0, 0, 0, 0};
    int field = 0;
    for (int i = 0; i < 19; i++) {
        char16_t c = text[i];
        if (pattern[i] == '0') {
            if (c < u'0' || c > u'9') fail();
            n[field] = n[field] * 10 + (c - u'0');
        } else {
            if (c != char16_t(pattern[i])) fail();
            // Each separator moves on to the next of the six numbers: "2024-03-05" fills n[0] =
            // 2024, n[1] = 3 and n[2] = 5.
            field++;
        }
    }
    std::tm tm{};
    tm.tm_year = n[0] - 1900;
    tm.tm_mon = n[1] - 1;
    tm.tm_mday = n[2];
    tm.tm_hour = n[3];
    tm.tm_min = n[4];
    tm.tm_sec = n[5];
    tm.tm_isdst = -1;  // local time, daylight saving as the date has it
    return fromTime(double(std::mktime(&tm)) * 1000.0);
}

rt::String Date::toString() const {
    // The range of dates that print: 10^8 days either side of 1970.
    if (!(std::fabs(time) <= 8.64e15)) return rt::String("Invalid Date");
    // Rounded down, not toward zero, so that -500 ms falls in second -1, just before 1970, and not
    // in second 0.
    std::time_t t = std::time_t(std::floor(time / 1000.0));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return rt::String("Invalid Date");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return rt::String(buf);
}

QV_REFLECT(Date, "Date") {
    b.constructor<>();
    b.field("time", &Date::time);
    b.method("getTime", &Date::getTime);
}
