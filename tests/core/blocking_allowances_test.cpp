/*
 * Checks the list of sites on which blocking is lifted, kept for each profile in a JSON file and
 * sent to the web view host. Each test writes the file, loads it through a virtual loop, and then
 * compares the calls the fake host recorded, the answers for single addresses and the text left in
 * the file.
 */
#include "core/blocking/blocking_allowances.h"

#include <gtest/gtest.h>

#include "app_harness.h"
#include "base/async/run_without_waiting.h"
#include "base/utils/files.h"
#include "fake_host.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

class BlockingAllowancesTest : public ::testing::Test {
 protected:
  std::vector<SetBlockingAllowancesArguments> sent() const {
    std::vector<SetBlockingAllowancesArguments> all;
    for (const auto& call : host.calls()) {
      if (call.method == SetBlockingAllowancesArguments::kMethod)
        all.push_back(SetBlockingAllowancesArguments::decode(call.arguments));
    }
    return all;
  }
  void load() {
    Task<void> loading = allowances.load();
    ASSERT_TRUE(loop.runUntil([&] { return loading.isReady(); }));
    loading.get();
    loop.runPending();
  }

  // Order matters: path is built from home, and allowances comes last because it uses the members
  // above it.
  TempHome home;
  VirtualEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  FakeHost host{channel.hostEnd(), loop};
  WebViewHost webviewHost{channel.appEnd(), loop};
  FileQueue files{inlineRunner(loop)};
  std::string path = home.home() + "/blocking-exceptions.json";
  BlockingAllowances allowances{files, path, webviewHost};
};

TEST_F(BlockingAllowancesTest, KeepsTheFilesOtherKeysAndTellsTheHostEachProfilesSites) {
  writeFileAtomically(path, R"({"later": {"x": 1}, "profiles": {"2": ["A.test", 7], "no": []}})");
  load();
  // "A.test" is sent in lower case, the number 7 is dropped, and "no" is not a profile number, so
  // one message goes out.
  EXPECT_EQ(sent(), (std::vector<SetBlockingAllowancesArguments>{{ProfileId(2), {"a.test"}}}));
  EXPECT_TRUE(allowances.allowed(ProfileId(2), "https://www.a.test/page"));
  EXPECT_FALSE(allowances.allowed(ProfileId(1), "https://a.test/"));
  // Ends in the same letters as a.test but is no subdomain of it.
  EXPECT_FALSE(allowances.allowed(ProfileId(2), "https://nota.test/"));

  allowances.allow(ProfileId(1), "http://News.B.test:8080/today");
  allowances.allow(ProfileId(1), "file:///etc/passwd");  // no site
  loop.runPending();
  EXPECT_EQ(sent().back(), (SetBlockingAllowancesArguments{ProfileId(1), {"news.b.test"}}));
  EXPECT_EQ(parseJsonText(*readFileIfExists(path)), parseJsonText(R"({"later": {"x": 1},
                             "profiles": {"2": ["A.test", 7], "no": [], "1": ["news.b.test"]}})"));

  // Naming a subdomain removes the entry that covers it, so the host gets an empty list.
  allowances.blockAgain(ProfileId(2), "https://sub.a.test/");
  loop.runPending();
  EXPECT_EQ(sent().back(), (SetBlockingAllowancesArguments{ProfileId(2), {}}));
  EXPECT_FALSE(allowances.allowed(ProfileId(2), "https://a.test/"));
}

TEST_F(BlockingAllowancesTest, ADamagedFileLeavesEverySiteBlocked) {
  writeFileAtomically(path, "{not json");
  load();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(allowances.sites().empty());
}

}  // namespace
}  // namespace quill::testing
