// A point in time, kept as milliseconds since 1970-01-01 UTC: the value behind the tagged text's
// `v` items. Only what reading and writing those items needs.
#pragma once

#include "rt/Class.h"

class Date : public rt::Object {
    QV_CLASS(Date, rt::Object)
public:
    double time = 0;  // milliseconds since 1970-01-01 00:00 UTC

    static rt::Ref<Date> fromTime(double ms);
    // "YYYY-MM-DD HH:MM:SS" in local time; fails with "Invalid date format : " + text.
    static rt::Ref<Date> fromString(const rt::String& text);

    double getTime() const { return time; }
    // Local time as "YYYY-MM-DD HH:MM:SS".
    rt::String toString() const override;
};
