// The statistics client's queue: records stay in memory in the order posted, a heat-map press
// joined without separators and with signed coordinates.
#include "online/web_statistics.h"

#include <gtest/gtest.h>

namespace {

TEST(WebStatisticsTest, HeatMapPressesQueueInOrder) {
  WebStatistics& client = WebStatistics::instance();
  EXPECT_EQ(&client, &WebStatistics::instance());
  const std::size_t before = client.queued().size();
  client.post_heatmap("g", "l", 12, -3);
  client.post("plain");
  const std::deque<std::string> queued = client.queued();
  ASSERT_EQ(queued.size(), before + 2);
  EXPECT_EQ(queued[before], "#heatmap&group=g&location=l&x=12&y=-3");
  EXPECT_EQ(queued[before + 1], "plain");
}

}  // namespace
