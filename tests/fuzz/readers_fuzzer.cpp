// libFuzzer harness for the file readers: any bytes as settings.json, session.json,
// history.json or quill.json must give a configuration, a session or none, a history or the
// defaults — never a crash, a hang or a sanitizer report. Built once per reader
// (QUILL_FUZZ_READER = settings, session, history, appinfo).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/utils/debug_log.h"
#include "core/config/app_config.h"
#include "core/config/app_info_config.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quill::setDebugLogSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> text(std::string(reinterpret_cast<const char*>(data), size));
#if QUILL_FUZZ_READER == 1
  const quill::JsonFileContent content = quill::parseJsonObjectText(text);
  const quill::AppConfig config = quill::AppConfig::fromJson(content.object);
  if (config.profiles.empty()) __builtin_trap();
#elif QUILL_FUZZ_READER == 2
  if (auto session = quill::parseSessionText(text)) {
    if (session->workspaces.empty()) __builtin_trap();
    (void)quill::formatJson(session->toJson());
  }
#elif QUILL_FUZZ_READER == 3
  quill::HistoryData history = quill::parseHistoryText(text);
  (void)quill::buildSortedHistoryEntries(history);
  (void)quill::formatJson(history.toJson());
#else
  (void)quill::appInfoFromText(text);
#endif
  return 0;
}
