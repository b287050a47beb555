// libFuzzer harness for the channel decoders: any bytes must decode to a value or a clean
// CodecError, and whatever decodes must encode back to bytes that decode to the same encoding.
// A call's arguments must give each contract record or a clean RecordError, and a record that
// comes out must come out the same from its own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/channel/message_codec.h"
#include "base/channel/method_codec.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"

using quill::Bytes;
using quill::CodecError;
using quill::MessageCodec;
using quill::MethodCodec;
using quill::RecordError;
using quill::Value;

namespace {

template <typename Record>
void checkRecord(const Value& arguments) {
  try {
    const Bytes encoded = MessageCodec::encode(Record::decode(arguments).encode());
    const Bytes again =
        MessageCodec::encode(Record::decode(MessageCodec::decode(encoded)).encode());
    if (again != encoded) std::abort();
  } catch (const RecordError&) {
  }
}

template <typename... Records>
void checkRecords(const Value& arguments) {
  (checkRecord<Records>(arguments), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  try {
    const Bytes encoded = MessageCodec::encode(MessageCodec::decode(bytes));
    if (MessageCodec::encode(MessageCodec::decode(encoded)) != encoded) std::abort();
  } catch (const CodecError&) {
  }
  try {
    const auto call = MethodCodec::decodeMethodCall(bytes);
    if (MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(call)).method != call.method)
      std::abort();
    using namespace quill;
    checkRecords<NavigationEvent, NavigationError, FullScreenChange, WebViewFocus, PageScroll,
                 NewTileRequest, PermissionRequest, PermissionWithdrawal, WebNotificationEvent,
                 DownloadEvent, FindResult, ZoomStep, PageFullScreenChange, PageResponsiveness,
                 PageDialogWaiting, TitleChange, LinkHover, LoadProgress, AudioState, ReaderState,
                 ReaderAvailability>(call.arguments);
    checkRecords<TileArguments, CreateWebViewArguments, SessionStateReply, NavigateArguments,
                 ReloadArguments, SetProfilesArguments, FindInPageArguments, SetZoomArguments,
                 SetMutedArguments, ShowReaderArguments, ClearCredentialsArguments,
                 ClearAllWebsiteDataArguments, ListSavedLoginsArguments, DeleteSavedLoginsArguments,
                 SavedLoginsReply, DecideDownloadArguments, CancelDownloadArguments,
                 RetryDownloadArguments, SetLoggingEnabledArguments, AnswerPermissionArguments,
                 SetNotificationPermissionsArguments, NotificationClickedArguments,
                 ScriptArguments>(call.arguments);
  } catch (const CodecError&) {
  }
  try {
    MethodCodec::encodeResponse(MethodCodec::decodeResponse(bytes));
  } catch (const CodecError&) {
  }
  return 0;
}
