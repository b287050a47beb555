#include "host/session_state_form_data.h"

#include <vector>

namespace quill {
namespace {

struct VariantUnref {
  void operator()(GVariant* variant) const {
    if (variant) g_variant_unref(variant);
  }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A page's frame: its addresses, referrer, target, form field state, state object, sequence
// numbers, scroll position, scale, then the submitted body, then its child frames.
constexpr const char* kFrameType = "(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)";
constexpr gsize kFrameBodyField = 10;
constexpr gsize kFrameChildrenField = 11;
// Version, entries (title, main frame, external-link policy), current index.
constexpr const char* kListType = "(qa(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)";
constexpr gsize kListEntriesField = 1;
constexpr gsize kEntryFrameField = 1;
// The list gives its own version; only this one has the layout above.
constexpr guint16 kKnownVersion = 2;

VariantPtr owned(GVariant* floating) {
  return VariantPtr(g_variant_ref_sink(floating));
}

VariantPtr child(GVariant* container, gsize index) {
  return VariantPtr(g_variant_get_child_value(container, index));
}

// The tuple with the children `replace` gives for some fields, the others as they are.
template <typename Replace>
VariantPtr tupleWith(GVariant* tuple, Replace replace) {
  const gsize count = g_variant_n_children(tuple);
  std::vector<VariantPtr> children;
  std::vector<GVariant*> raw;
  for (gsize i = 0; i < count; ++i) {
    VariantPtr original = child(tuple, i);
    VariantPtr replaced = replace(i, original.get());
    children.push_back(replaced ? std::move(replaced) : std::move(original));
    raw.push_back(children.back().get());
  }
  return owned(g_variant_new_tuple(raw.data(), count));
}

template <typename Map>
VariantPtr arrayWith(GVariant* array, Map map) {
  const gsize count = g_variant_n_children(array);
  std::vector<VariantPtr> elements;
  std::vector<GVariant*> raw;
  for (gsize i = 0; i < count; ++i) {
    elements.push_back(map(child(array, i).get()));
    raw.push_back(elements.back().get());
  }
  return owned(
      g_variant_new_array(g_variant_type_element(g_variant_get_type(array)), raw.data(), count));
}

VariantPtr frameWithoutBody(GVariant* frame) {
  return tupleWith(frame, [](gsize field, GVariant* value) -> VariantPtr {
    if (field == kFrameBodyField)
      return owned(g_variant_new_maybe(g_variant_type_element(g_variant_get_type(value)), nullptr));
    if (field == kFrameChildrenField)
      return arrayWith(value, [](GVariant* boxed) {
        const VariantPtr inner(g_variant_get_variant(boxed));
        return owned(g_variant_new_variant(frameWithoutBody(inner.get()).get()));
      });
    return nullptr;
  });
}

// Child frames come boxed, each with a type of its own: all must be frames.
bool childFramesAreFrames(GVariant* frame) {
  const VariantPtr children = child(frame, kFrameChildrenField);
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    const VariantPtr inner(g_variant_get_variant(child(children.get(), i).get()));
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE(kFrameType)) ||
        !childFramesAreFrames(inner.get()))
      return false;
  }
  return true;
}

}  // namespace

GBytesPtr SessionStateFormData::removedFrom(GBytes* serialized) {
  const VariantPtr list =
      owned(g_variant_new_from_bytes(G_VARIANT_TYPE(kListType), serialized, FALSE));
  if (!g_variant_is_normal_form(list.get())) return nullptr;
  if (g_variant_get_uint16(child(list.get(), 0).get()) != kKnownVersion) return nullptr;
  const VariantPtr entries = child(list.get(), kListEntriesField);
  for (gsize i = 0; i < g_variant_n_children(entries.get()); ++i) {
    const VariantPtr entry = child(entries.get(), i);
    if (!childFramesAreFrames(child(entry.get(), kEntryFrameField).get())) return nullptr;
  }
  const VariantPtr clean = tupleWith(list.get(), [](gsize field, GVariant* value) -> VariantPtr {
    if (field != kListEntriesField) return nullptr;
    return arrayWith(value, [](GVariant* entry) {
      return tupleWith(entry, [](gsize entryField, GVariant* frame) -> VariantPtr {
        return entryField == kEntryFrameField ? frameWithoutBody(frame) : nullptr;
      });
    });
  });
  return GBytesPtr(g_variant_get_data_as_bytes(clean.get()));
}

}  // namespace quill
