#!/usr/bin/env bash
# Runs a command beside a sound server of its own: a PulseAudio daemon in a private runtime
# folder with a null sink, a microphone made from the sink's monitor (pulsesrc passes over
# monitor sources when it picks the default) and a 440 Hz tone playing into the sink. Nothing
# of it is seen by other tests, which keep GStreamer's fake sink.
set -euo pipefail

dir="$(mktemp -d /tmp/zarvi-sound.XXXXXX)"
pa_pid=""
feed_pid=""
cleanup() {
  if [ -n "$feed_pid" ]; then kill "$feed_pid" 2>/dev/null || true; wait "$feed_pid" 2>/dev/null || true; fi
  if [ -n "$pa_pid" ]; then kill "$pa_pid" 2>/dev/null || true; wait "$pa_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

export HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/pulse" PULSE_STATE_PATH="$dir/state"
export PULSE_SERVER="unix:$dir/native"
unset GST_PLUGIN_FEATURE_RANK

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
  -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  -L "module-null-sink sink_name=feed" \
  -L "module-remap-source source_name=mic master=feed.monitor" \
  >"$dir/pulseaudio.log" 2>&1 &
pa_pid=$!

# Each wait is for a condition, bounded.
wait_for() {
  local what="$1"; shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "with_sound_server: $what did not happen within 10 s" >&2
  cat "$dir/pulseaudio.log" >&2
  exit 1
}
wait_for "the sound server answering" pactl info
pactl set-default-source mic

gst-launch-1.0 -q audiotestsrc freq=440 is-live=true ! audioconvert ! pulsesink >"$dir/feed.log" 2>&1 &
feed_pid=$!
wait_for "the tone reaching the sink" sh -c 'pactl list short sink-inputs | grep -q .'

"$@"
