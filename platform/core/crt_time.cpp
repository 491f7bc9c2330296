/*
 * Formats times in the C asctime layout, newline included, with English names whatever the locale;
 * an out-of-range weekday or month becomes Sun or Jan.
 */
#include <cstdio>

#include "platform/crt.h"

namespace platform {
namespace crt {

std::string asctime(const std::tm& t) {
  static const char kDays[] = "SunMonTueWedThuFriSat";
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int day = t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0;
  const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  char text[64];
  // Names are cut from packed tables: month 4 starts at 12, "May". The day is zero-padded.
  std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %d\n", kDays + 3 * day, kMonths + 3 * month,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return text;
}

std::string local_asctime() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  return asctime(local);
}

}  // namespace crt
}  // namespace platform
