#pragma once
// The usage-statistics client: one process-wide object that collects short event texts in a
// queue for sending. Nothing starts its sender here, so the records stay in memory.
#include <deque>
#include <mutex>
#include <string>

class WebStatistics {
 public:
  // The one client, made at the first call.
  static WebStatistics& instance();

  WebStatistics(const WebStatistics&) = delete;
  WebStatistics& operator=(const WebStatistics&) = delete;

  // Queues a record as it is; its texts are encoded only when it is sent.
  void post(const std::string& record);
  // A press on a screen: "#heatmap&group=G&location=L&x=X&y=Y".
  void post_heatmap(const std::string& group, const std::string& location, int x, int y);

  // The records waiting to be sent, oldest first.
  std::deque<std::string> queued() const;

 private:
  WebStatistics() = default;

  mutable std::mutex lock_;
  std::deque<std::string> queue_;
};
