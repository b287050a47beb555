// A page's icon through a real WebKit view, from its profile's favicon database, against the
// test's own server.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "host/favicon_reporter.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::TestHttpServer;

// A square PNG of one colour.
std::string pngOfSide(int side) {
  // Four bytes a pixel, one for each of red, green, blue and alpha: a side of 16 needs 16 * 16 * 4
  // = 1024 bytes.
  std::string pixels(static_cast<std::size_t>(side * side * 4), '\0');
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = '\x20';
    pixels[i + 1] = '\x90';
    pixels[i + 2] = '\xD0';
    pixels[i + 3] = '\xFF';
  }
  GBytes* data = g_bytes_new(pixels.data(), pixels.size());
  // The stride is the length of a row in bytes, side * 4, so 64 for a side of 16. The texture
  // keeps its own reference to the bytes, which is why ours can be dropped right after.
  GdkTexture* texture =
      gdk_memory_texture_new(side, side, GDK_MEMORY_R8G8B8A8, data, static_cast<gsize>(side) * 4);
  g_bytes_unref(data);
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  g_object_unref(texture);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
  // Copied with its length, as PNG data contains zero bytes, and before the GBytes that owns it is
  // released.
  std::string result(bytes, size);
  g_bytes_unref(png);
  return result;
}

class FaviconTest : public testing::HostTest {
 protected:
  FaviconTest() {
    // Serves each size as a pair, a page and the icon it links to, so navigating between the pages
    // changes the icon.
    for (const int side : {16, 1024}) {
      const std::string name = std::to_string(side);
      server.handle("/icon-" + name + ".png", [side](SoupServerMessage* m) {
        TestHttpServer::respond(m, 200, pngOfSide(side), "image/png");
      });
      server.handle("/page-" + name, [name](SoupServerMessage* m) {
        TestHttpServer::respond(m, 200,
                                "<html><head><title>P</title><link rel=icon href=/icon-" + name +
                                    ".png></head><body>p</body></html>");
      });
    }
  }
  // Waits for an icon event of this tile at or after index `from` whose PNG text satisfies
  // `matches`. An empty text stands for no icon, so callers say which of the two they expect.
  std::optional<MethodCall> icon(const std::string& tileId, std::size_t from,
                                 const std::function<bool(const std::string&)>& matches,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return waitForEvent(
        [&](const MethodCall& event) {
          return event.method == "faviconChanged" && event.arguments.stringOr("tileId") == tileId &&
                 matches(event.arguments.stringOr("png"));
        },
        from, timeout);
  }
};

// The two pages are visited in the same tile on purpose: the second visit shows that an icon too
// large to send clears the one already reported.
TEST_F(FaviconTest, APagesIconReachesTheAppAsPngAndAnOversizedOneAsNone) {
  const std::size_t mark = events.size();
  embed("t", server.url("/page-16"));
  // Asks for a non-empty icon, so an event that only clears the icon does not end the wait.
  const auto sent = icon("t", mark, [](const std::string& png) { return !png.empty(); });
  ASSERT_TRUE(sent) << "no icon reached the app";
  gsize size = 0;
  guchar* decoded = g_base64_decode(sent->arguments.stringOr("png").c_str(), &size);
  // Takes over the decoded buffer, so it is freed with the GBytes and not separately.
  GBytes* bytes = g_bytes_new_take(decoded, size);
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_bytes(bytes, &error);
  g_bytes_unref(bytes);
  ASSERT_TRUE(texture) << (error ? error->message : "");
  EXPECT_EQ(gdk_texture_get_width(texture), 16);
  g_object_unref(texture);

  // Marked before navigating, so events from the first page cannot satisfy the waits below.
  const std::size_t next = events.size();
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(
      call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/page-1024")}}))));
  ASSERT_TRUE(waitForState("t", "finish", next));
  EXPECT_TRUE(icon("t", next, [](const std::string& png) { return png.empty(); }))
      << "the old page's icon stays";
}

TEST(FaviconEncoding, AnIconLargerThanTheBoundIsNotEncoded) {
  // Tries both sides of the limit: an icon of exactly kMaxSide is still encoded, one pixel more
  // gives an empty string.
  for (const int side : {16, FaviconReporter::kMaxSide, FaviconReporter::kMaxSide + 1, 4096}) {
    const std::string png = pngOfSide(side);
    GBytes* bytes = g_bytes_new(png.data(), png.size());
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
    ASSERT_TRUE(texture);
    EXPECT_EQ(FaviconReporter::encoded(texture).empty(), side > FaviconReporter::kMaxSide) << side;
    g_object_unref(texture);
  }
  // A missing texture gives the same empty result as one that is too large.
  EXPECT_EQ(FaviconReporter::encoded(nullptr), "");
}

}  // namespace
}  // namespace quill
