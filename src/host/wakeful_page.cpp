#include "host/wakeful_page.h"

#include "base/async/completion.h"
#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

constexpr char kWorld[] = "quill-wakeful";

// A text field, a list or a box whose value differs from the page's own, or an editable element
// with the keyboard in it and text in it. Same-origin frames count too.
constexpr char kUnsentTextScript[] = R"JS((() => {
  const typedIn = (doc) => {
    for (const field of doc.querySelectorAll('input, textarea')) {
      const kind = (field.type || '').toLowerCase();
      if (kind === 'hidden' || kind === 'submit' || kind === 'button' || kind === 'reset' ||
          kind === 'image' || kind === 'file') continue;
      if (kind === 'checkbox' || kind === 'radio') {
        if (field.checked !== field.defaultChecked) return true;
      } else if (field.value !== field.defaultValue) {
        return true;
      }
    }
    const active = doc.activeElement;
    if (active && active.isContentEditable && (active.textContent || '').trim() !== '') return true;
    for (const frame of doc.querySelectorAll('iframe')) {
      let inner = null;
      try { inner = frame.contentDocument; } catch (e) { inner = null; }
      if (inner && typedIn(inner)) return true;
    }
    return false;
  };
  return typedIn(document);
})())JS";

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Completion<bool>> answer(static_cast<Completion<bool>*>(data));
  GError* rawError = nullptr;
  const GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &rawError));
  const GErrorPtr error(rawError);
  // A page that cannot tell keeps what it may hold.
  answer->resolve(error || !value || !jsc_value_is_boolean(value.get()) ||
                  jsc_value_to_boolean(value.get()));
}

}  // namespace

WakefulReason WakefulPage::knownReason(WebKitWebView* view, const PageWaits& waits) {
  if (waits.dialog) return WakefulReason::dialog;
  if (waits.login) return WakefulReason::login;
  if (waits.question) return WakefulReason::question;
  if (webkit_web_view_is_playing_audio(view)) return WakefulReason::audio;
  WebKitEditorState* editor = webkit_web_view_get_editor_state(view);
  // What the user typed into an editable part of the page can still be undone: it is theirs.
  if (editor && webkit_editor_state_is_undo_available(editor)) return WakefulReason::formText;
  return WakefulReason::none;
}

Task<bool> WakefulPage::holdsUnsentText(WebKitWebView* view, EventLoop& loop) {
  Completion<bool> answer;
  // Posted: the wait may end here, and this timer must not go while it runs.
  const std::unique_ptr<Timer> deadline = loop.startTimer(kAnswerDeadline, [&loop, answer] {
    loop.post([answer]() mutable { answer.resolve(true); });
  });
  webkit_web_view_evaluate_javascript(view, kUnsentTextScript, -1, kWorld, nullptr, nullptr,
                                      &answered, new Completion<bool>(answer));
  co_return co_await answer;
}

}  // namespace quill
