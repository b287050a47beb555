#include <gtest/gtest.h>

#include <string>

#include "core/permissions/permission_prompt_text.h"

namespace quill {
namespace {

TEST(PermissionPromptTextTest, AsksForEachPermissionInTheNamedProfile) {
  PendingPermission pending;
  pending.origin = "https://a.example";
  pending.permissions = {"geolocation", "storageAccess:cdn.example.net"};
  const PermissionPromptText text = permissionPromptText(pending, "Home");
  EXPECT_EQ(text.question,
            "https://a.example wants to know your location and let cdn.example.net use its "
            "cookies and data here");
  EXPECT_EQ(text.detail, "In profile Home");

  pending.origin = "https://" + std::string(200, 'o') + ".example";
  const PermissionPromptText cut = permissionPromptText(pending, std::string(100, 'L'));
  EXPECT_LT(cut.question.size(), pending.origin.size()) << "a page's origin is cut to fit";
  EXPECT_LT(cut.detail.size(), std::string("In profile ").size() + 100);
}

}  // namespace
}  // namespace quill
