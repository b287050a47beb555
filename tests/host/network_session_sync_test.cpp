/*
 * Checks that a step queued on a NetworkSessionSync runs once, from the main loop, and is dropped
 * when its sync is destroyed first. Both syncs ask the same session, so the second's step running
 * shows that the first's turn has passed.
 */
#include "host/network_session_sync.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <memory>

#include "base/utils/gobject_ptr.h"
#include "main_loop_wait.h"

namespace quill {
namespace {

class NetworkSessionSyncTest : public ::testing::Test {
 protected:
  HostLog log;
  GObjectPtr<WebKitNetworkSession> session{webkit_network_session_new_ephemeral()};
};

TEST_F(NetworkSessionSyncTest, AStepRunsOnceTheNetworkProcessAnsweredAndNotWhenTheSyncIsGone) {
  bool givenUp = false;
  auto goingAway = std::make_unique<NetworkSessionSync>(log);
  goingAway->afterCaughtUp(session.get(), [&] { givenUp = true; });
  // No turn of the main loop has run since the request, so the step is still pending here.
  goingAway.reset();

  NetworkSessionSync sync(log);
  int ran = 0;
  sync.afterCaughtUp(session.get(), [&] { ++ran; });
  EXPECT_EQ(ran, 0) << "not before the answer";
  // The answers come in the order asked: the one given up came first.
  ASSERT_TRUE(testing::iterateUntil([&] { return ran > 0; }));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(givenUp);
}

}  // namespace
}  // namespace quill
