#!/usr/bin/env bash
# Builds the plug-in and the sample host, starts the local stand-in photo service and runs the
# host under Wine against it. Arguments go to the host (see: tools/run-sample-host.sh --help).
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build
"$src/tools/install-deps.sh"
"$src/tools/build.sh" "$build"
"$src/tools/wine-prefix.sh" "$build/wineprefix"

run=$build/sample-host
mkdir -p "$run"
portfile=$run/standin.port
rm -f "$portfile"
python3 "$src/tools/flickr_standin.py" --port-file "$portfile" --lifetime 600 >"$run/standin.log" 2>&1 &
standin=$!
trap 'kill "$standin" 2>/dev/null || true; wait "$standin" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$portfile" ] && break
  sleep 0.1
done
if [ ! -s "$portfile" ]; then
  echo "run-sample-host: the stand-in service did not start (see $run/standin.log)" >&2
  exit 1
fi
base="http://127.0.0.1:$(cat "$portfile")"

# The plug-in's URLs point at the stand-in; key and secret are the ones it accepts.
config=$run/korvazel-sample.cfg
cat >"$config" <<CFG
[korvazel-overrides]
community*flickr_starturl=$base/services/(#ACTION_ID#)/
community*flickr_uploadurl=$base/services/upload/
community*flickr_api_key=0123456789abcdef0123456789abcdef
community*flickr_public_key=0123456789abcdef
CFG

echo "stand-in service   : $base"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
KV_WINEPREFIX=$build/wineprefix "$src/tools/wine-run.sh" "$build/bin/korvahost.exe" \
  --config "$(windows_path "$config")" --language EN "$@"
