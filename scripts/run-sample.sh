#!/usr/bin/env bash
# Lays out a sample install under build/sample from the project's own
# fixtures, runs kelvane.exe there under Wine and prints all three reports.
# Three of the plug-ins misbehave (one ends the process as it loads, one
# leaves a thread that crashes once it is unloaded, one crashes when asked
# for its input module): they show as files that do not load.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
BIN="$BUILD/bin"
FIX="$BIN/fixtures"
SAMPLE="$BUILD/sample"

# fixture  place-in-the-install  [exact size in bytes]
layout() {
  cat <<'LIST'
hv_final.exe                   winamp.exe
input_alpha.dll                Plugins/in_alpha.dll         65536
input_beta.dll                 Plugins/in_beta.dll          10240
plugin_missing_dependency.dll  Plugins/in_delta.dll         12800
input_gamma.dll                Plugins/in_gamma.dll         8192
plugin_ok.dll                  Plugins/out_ds.dll           20480
plugin_ok.dll                  Plugins/gen_hotkeys.dll      6144
plugin_missing_dependency.dll  Plugins/pmp_ipod.dll         4096
plugin_ok.dll                  Plugins/Gracenote/cddb.dll   4096
plugin_ok.dll                  System/jnet.w5s              30720
plugin_ok.dll                  ab.dll                       7168
plugin_exits_3.dll             Plugins/in_quits.dll         9216
plugin_thread_outlives.dll     Plugins/vis_leaky.dll        5120
input_module_crashes.dll       Plugins/in_broken.dll        11264
LIST
}

rm -rf "$SAMPLE"
mkdir -p "$SAMPLE"
while read -r fixture dest size; do
  [ -n "$fixture" ] || continue
  mkdir -p "$(dirname "$SAMPLE/$dest")"
  cp "$FIX/$fixture" "$SAMPLE/$dest"
  if [ -n "${size:-}" ]; then truncate -s "$size" "$SAMPLE/$dest"; fi
done < <(layout)
cp "$BIN/kelvane.exe" "$SAMPLE/kelvane.exe"

wine_up
trap wine_down EXIT
rc=0
(cd "$BUILD" && wine "$SAMPLE/kelvane.exe" </dev/null >/dev/null 2>&1) || rc=$?

for report in my_plugin_list_ext.txt my_plugin_compat_list.txt my_plugin_problems.txt; do
  echo "===== $SAMPLE/$report ====="
  if [ -f "$SAMPLE/$report" ]; then cat "$SAMPLE/$report"; echo; else echo "(not written)"; fi
  echo
done
echo "kelvane.exe exit code: $rc"
