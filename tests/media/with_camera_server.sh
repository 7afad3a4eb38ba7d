#!/usr/bin/env bash
# Runs a command beside a camera of its own: a private session bus, a PipeWire daemon in a
# private runtime folder whose only device is a test-pattern video source (libspa's
# videotestsrc, no kernel module), and WirePlumber. GStreamer's device monitor lists it
# through the PipeWire plugin; nothing of it is seen by other tests.
set -euo pipefail

if [ -z "${ZARVI_CAMERA_BUS:-}" ]; then
  exec env ZARVI_CAMERA_BUS=1 dbus-run-session -- "$0" "$@"
fi

dir="$(mktemp -d /tmp/zarvi-camera.XXXXXX)"
pids=()
cleanup() {
  # WirePlumber first, then PipeWire, each gone before the next. PipeWire 0.3.65 may crash on
  # its way out while it holds the test node; the daemons are disowned, so that is not reported.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$dir"
}
trap cleanup EXIT

export HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
export PIPEWIRE_RUNTIME_DIR="$dir" PIPEWIRE_REMOTE=pipewire-0
unset GST_PLUGIN_FEATURE_RANK
mkdir -p "$dir/config/pipewire/pipewire.conf.d"
cat >"$dir/config/pipewire/pipewire.conf.d/camera.conf" <<'CONF'
context.objects = [
  { factory = spa-node-factory
    args = {
      factory.name = videotestsrc
      node.name = zarvi-test-camera
      node.description = "Zarvi test camera"
      media.class = Video/Source
      library.name = videotestsrc/libspa-videotestsrc
      node.pause-on-idle = false
    }
  }
]
CONF

pipewire >"$dir/pipewire.log" 2>&1 &
pids+=($!)
disown
wireplumber >"$dir/wireplumber.log" 2>&1 &
pids+=($!)
disown

# Each wait is for a condition, bounded.
wait_for() {
  local what="$1"; shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "with_camera_server: $what did not happen within 10 s" >&2
  cat "$dir/pipewire.log" "$dir/wireplumber.log" >&2
  exit 1
}
wait_for "the test camera appearing" sh -c 'pw-cli ls Node | grep -q zarvi-test-camera'

"$@"
