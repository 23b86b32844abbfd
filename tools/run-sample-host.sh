#!/usr/bin/env bash
# Builds the plug-in and the sample host, starts the local stand-in photo service and runs the
# host under Wine against it, in a Wine prefix of its own (build/sample-host/wineprefix).
#
# Without arguments: the road of a first use, from no token to an uploaded photo. The host
# uploads a small photo that this script makes, twice: first with no stored token (getFrob, the
# login, getToken, and the token stored in the registry of the host's prefix), then once more
# with the stored token (checkToken only). Then it prints what the stand-in received. This runs
# headless, where the login dialog cannot show the authorisation page: the stand-in authorises
# each frob as it issues it, as a user who grants access would.
#
# With arguments: they go to the host (see: tools/run-sample-host.sh --help).
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build
"$src/tools/install-deps.sh"
"$src/tools/build.sh" "$build"

run=$build/sample-host
prefix=$run/wineprefix
mkdir -p "$run"
"$src/tools/wine-prefix.sh" "$prefix"

portfile=$run/standin.port
rm -f "$portfile"
python3 "$src/tools/flickr_standin.py" --port-file "$portfile" --lifetime 600 --auto-authorize \
  >"$run/standin.log" 2>&1 &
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
host() {
  env -u DISPLAY KV_WINEPREFIX="$prefix" "$src/tools/wine-run.sh" "$build/bin/korvahost.exe" \
    --config "$(windows_path "$config")" --language EN "$@"
}

if [ $# -gt 0 ]; then
  host "$@"
  exit $?
fi

# A first use: no token stored yet.
record='HKCU\Software\Korva\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\korva\flickr'
KV_WINEPREFIX="$prefix" "$src/tools/wine-run.sh" reg delete "$record" /f >/dev/null 2>&1 || true

photo=$run/sample-photo.png
python3 "$src/tools/make-sample-photo.py" "$photo"
item=(--upload "$(windows_path "$photo")" --title "Sample <photo> & more" --description "Uploaded by the sample host"
      --tags "sample;korva \"sample host\"")

echo
echo "=== first upload: no stored token ==="
host "${item[@]}"
echo
echo "=== second upload: the stored token ==="
host "${item[@]}" --private
echo
echo "=== what the stand-in received ==="
python3 "$src/tools/flickr_standin.py" --report "$base" --photo "$photo"
