#include "online/web_statistics.h"

WebStatistics& WebStatistics::instance() {
  static WebStatistics client;
  return client;
}

void WebStatistics::post(const std::string& record) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(record);
}

void WebStatistics::post_heatmap(const std::string& group, const std::string& location, int x, int y) {
  post("#heatmap&group=" + group + "&location=" + location + "&x=" + std::to_string(x) + "&y=" + std::to_string(y));
}

std::deque<std::string> WebStatistics::queued() const {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_;
}
