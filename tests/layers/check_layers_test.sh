#!/usr/bin/env bash
# Each case is a tree of one source file in a temporary directory: the layer check must reject
# every include that crosses a layer the wrong way, name the rule, and accept the allowed ones.
# Usage: check_layers_test.sh PATH/TO/check-layers
set -euo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect OUTCOME FILE INCLUDE-LINE [MESSAGE]: OUTCOME is "rejects" or "accepts".
expect() {
  local outcome=$1 file=$2 line=$3 message=${4:-} tree output status=0
  tree=$(mktemp -d "$scratch/tree-XXXXXX")
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n\n%s\n' "$line" >"$tree/$file"
  output=$("$check" "$tree" 2>&1) || status=$?
  if [ "$outcome" = rejects ] && { [ $status -ne 1 ] || [[ $output != *"$message"* ]]; }; then
    echo "FAIL: $file with '$line' should be rejected with '$message' (status $status): $output"
    failures=$((failures + 1))
  elif [ "$outcome" = accepts ] && [ $status -ne 0 ]; then
    echo "FAIL: $file with '$line' should be accepted (status $status): $output"
    failures=$((failures + 1))
  fi
}

expect rejects core/tiles/a.h '#include <gtk/gtk.h>' "src/core must not include GTK"
expect rejects core/app/a.cpp '#include <gtkmm/box.h>' "src/core must not include GTK"
expect rejects core/app/a.h '  #  include <webkit/webkit.h>' "src/core must not include GTK"
expect rejects base/utils/a.h '#include <jsc/jsc.h>' "src/base must not include GTK"
expect rejects base/utils/a.h '#include <gtk/gtk.h>' "src/base must not include GTK"
expect rejects base/channel/a.h '#include "core/app/tile_record.h"' "src/base must not include the application"
expect rejects base/async/a.h '#include "ui/app/main_screen.h"' "src/base must not include the application"
expect rejects core/app/a.h '#include "ui/app/main_screen.h"' "src/core must not include the screens"
expect rejects core/app/a.h '#include "host/host_window.h"' "src/core must not include the screens"
expect rejects core/app/a.h '#include "views/platform_view_registry.h"' "src/core must not include the screens"
expect rejects host/a.h '#include "ui/app/platform_view_registry.h"' "src/host must not include the application or the screens"
expect rejects host/a.cpp '#include "core/app/browser_app_state.h"' "src/host must not include the application"
expect rejects host/a.cpp '#include "core/tiles/tile_manager.h"' "src/host must not include the application"
expect rejects host/a.cpp '#include "../core/app/browser_app_state.h"' "src/host must not include a path out of its folder"
expect rejects ui/tiles/a.cpp '#include "../../host/host_window.h"' "src/ui must not include a path out of its folder"
expect rejects core/app/a.cpp '#include "../tiles/tile_manager.h"' "src/core must not include a path out of its folder"
expect rejects ui/tiles/a.cpp '#include "host/browser_webview_manager.h"' "src/ui must not include the host"
expect rejects ui/app/a.cpp '#include <webkit/webkit.h>' "src/ui must not include WebKit"
expect rejects views/a.h '#include "ui/tiles/tile_view.h"' "src/views must not include the application, the screens"
expect rejects views/a.h '#include "host/webview_container.h"' "src/views must not include the application, the screens"
expect rejects views/a.h '#include "core/app/browser_app_state.h"' "src/views must not include the application"

expect accepts core/app/a.h '#include <gio/gio.h>'
expect accepts core/app/a.h '// #include <gtk/gtk.h> would not build here'
expect accepts core/app/a.h '#include "base/channel/value.h"'
expect accepts host/a.h '#include "base/channel/method_channel.h"'
expect accepts host/a.h '#include "base/async/event_loop.h"'
expect accepts host/a.h '#include "base/utils/gobject_ptr.h"'
expect accepts host/a.h '#include "views/platform_view_registry.h"'
expect accepts ui/app/a.h '#include "core/app/browser_app_state.h"'
expect accepts ui/app/a.h '#include "views/platform_view_registry.h"'
expect accepts views/a.h '#include "base/channel/message_codec.h"'
expect accepts views/a.h '#include <gtkmm/widget.h>'

# A violation anywhere fails the whole tree, however many clean files there are.
tree=$(mktemp -d "$scratch/tree-XXXXXX")
mkdir -p "$tree/base/utils" "$tree/host" "$tree/ui"
echo '#include <string>' >"$tree/base/utils/clean.h"
echo '#include "base/channel/value.h"' >"$tree/host/clean.h"
echo '#include "host/host_window.h"' >"$tree/ui/dirty.h"
if "$check" "$tree" >/dev/null 2>&1; then
  echo "FAIL: one violation among clean files was not reported"
  failures=$((failures + 1))
fi

if "$check" "$scratch/missing" >/dev/null 2>&1; then
  echo "FAIL: a missing source directory passed"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "check-layers: every case as expected"
exit $((failures > 0))
