/*
 * Makes a profile's web context on first use, keeps it, and finds it again by profile or by
 * context.
 */
#include "host/profile_web_contexts.h"

namespace quill {

WebKitWebContext* ProfileWebContexts::contextFor(ProfileId profileId) {
  if (WebKitWebContext* context = existing(profileId)) return context;
  GObjectPtr<WebKitWebContext> context = memoryLimit_.newContext();
  // The engine's own default is where the program (or a test) chose its cache model.
  webkit_web_context_set_cache_model(
      context.get(), webkit_web_context_get_cache_model(webkit_web_context_get_default()));
  // Stored before the callbacks run, so that existing() and profileOf() already know the context
  // inside them. The map owns it; callers get a borrowed pointer.
  WebKitWebContext* made = contexts_.emplace(profileId, std::move(context)).first->second.get();
  if (prepared_) prepared_(made);
  if (created_) created_(made);
  return made;
}

WebKitWebContext* ProfileWebContexts::existing(ProfileId profileId) const {
  auto it = contexts_.find(profileId);
  return it == contexts_.end() ? nullptr : it->second.get();
}

// Compares addresses one by one, as the map is keyed by profile.
std::optional<ProfileId> ProfileWebContexts::profileOf(WebKitWebContext* context) const {
  for (const auto& [id, owned] : contexts_) {
    if (owned.get() == context) return id;
  }
  return std::nullopt;
}

}  // namespace quill
