/*
 * Exercises the fan-out of events to server-sent event streams. Emit queues a text frame, in the
 * form Frame builds, for each stream subscribed at that moment, and Next takes out what its stream
 * has queued. Next tells two quiet states apart: an empty string means nothing new, nullopt means
 * the stream is closed. The tests emit and read on one thread, so a zero wait is enough to collect
 * what was sent.
 */
#include "host/serve/event_sink.h"

#include <gtest/gtest.h>

namespace velmora::serve {
namespace {

using namespace std::chrono_literals;

TEST(EventSinkTest, FrameIsOneEventAndOneDataLine) {
  EXPECT_EQ(ServeEventSink::Frame("tiles:changed", Json::array()), "event: tiles:changed\ndata: []\n\n");
  EXPECT_EQ(ServeEventSink::Frame("notify:changed", Json::array({Json::array(), true})),
            "event: notify:changed\ndata: [[],true]\n\n");
  // Line breaks inside texts stay escaped, so the payload cannot end the frame early.
  EXPECT_EQ(ServeEventSink::Frame("x", Json::array({"a\n\nevent: y"})),
            "event: x\ndata: [\"a\\n\\nevent: y\"]\n\n");
  // Line breaks are taken out of the name, so it cannot start a data line of its own.
  EXPECT_EQ(ServeEventSink::Frame("x\n\ndata: 1", Json::array()), "event: xdata: 1\ndata: []\n\n");
  // The payload is always a list: a lone 7 becomes [7] and null becomes [].
  EXPECT_EQ(ServeEventSink::Frame("profile:changed", Json(7)), "event: profile:changed\ndata: [7]\n\n");
  EXPECT_EQ(ServeEventSink::Frame("mode:panel", Json(nullptr)), "event: mode:panel\ndata: []\n\n");
}

TEST(EventSinkTest, EveryStreamReceivesEventsInOrder) {
  ServeEventSink sink;
  auto a = sink.Subscribe();
  auto b = sink.Subscribe();
  ASSERT_TRUE(a && b);
  sink.Emit("docs:changed", Json::array());
  sink.Emit("profile:changed", Json::array({2}));
  const std::string both = "event: docs:changed\ndata: []\n\nevent: profile:changed\ndata: [2]\n\n";
  // One Next returns all waiting frames joined together.
  EXPECT_EQ((*a)->Next(0ms), both);
  EXPECT_EQ((*b)->Next(0ms), both);
  EXPECT_EQ((*a)->Next(0ms), "");  // nothing new: empty, not closed
}

TEST(EventSinkTest, EventsWithoutStreamsAreDropped) {
  ServeEventSink sink;
  sink.Emit("docs:changed", Json::array());
  auto a = sink.Subscribe();
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)->Next(0ms), "");
}

TEST(EventSinkTest, AStreamThatFallsBehindIsDroppedWithoutDelayingOthers) {
  ServeEventSink sink(ServeEventSink::Limits{.queuedFrames = 3, .streams = 8});
  auto slow = sink.Subscribe();
  auto fast = sink.Subscribe();
  ASSERT_TRUE(slow && fast);
  for (int i = 0; i < 3; ++i) {
    sink.Emit("e", Json::array({i}));
    // Emptying fast each round keeps it at one frame, while slow reaches its limit of 3 and is
    // still subscribed; the fourth event drops it.
    EXPECT_FALSE((*fast)->Next(0ms)->empty());
  }
  EXPECT_EQ(sink.StreamCount(), 2u);
  sink.Emit("e", Json::array({3}));
  EXPECT_EQ(sink.StreamCount(), 1u);
  // The three frames still queued are lost with the stream.
  EXPECT_EQ((*slow)->Next(0ms), std::nullopt);
  EXPECT_EQ((*fast)->Next(0ms), "event: e\ndata: [3]\n\n");
}

TEST(EventSinkTest, StreamCountIsLimited) {
  ServeEventSink sink(ServeEventSink::Limits{.queuedFrames = 8, .streams = 2});
  auto a = sink.Subscribe();
  // The second stream is not kept here, yet it holds its place in the sink, so the third is
  // refused until one is unsubscribed.
  ASSERT_TRUE(a && sink.Subscribe());
  EXPECT_FALSE(sink.Subscribe());
  sink.Unsubscribe(*a);
  EXPECT_TRUE(sink.Subscribe());
}

TEST(EventSinkTest, CloseAllEndsStreamsAndRefusesNewOnesUntilOpen) {
  ServeEventSink sink;
  auto a = sink.Subscribe();
  ASSERT_TRUE(a);
  sink.CloseAll();
  EXPECT_EQ((*a)->Next(10s), std::nullopt);  // returns at once: closed
  EXPECT_EQ(sink.StreamCount(), 0u);
  auto refused = sink.Subscribe();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "сервер останавливается");
  sink.Open();
  EXPECT_TRUE(sink.Subscribe());
}

}  // namespace
}  // namespace velmora::serve
